/*
 * Drives the mixer in two ways: on demand into a buffer that the caller reads, or from SDL's
 * callback into SDL's stream. open() keeps a pointer to the mixer, so the mixer must outlive the
 * open device. Failures come back as text and leave the device closed.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>

namespace virla {

const std::vector<float>& NullAudioDevice::render(int frames) {
    buffer_.resize(static_cast<size_t>(std::max(0, frames)) * 2);
    if (frames > 0) mixer_.mix(buffer_.data(), frames);
    return buffer_;
}

const std::vector<float>& NullAudioDevice::render_seconds(double seconds) {
    // Rounds to the nearest frame: 0.01 s at 44100 Hz gives 441.
    return render(static_cast<int>(seconds * mixer_.rate() + 0.5));
}

void SdlAudioDevice::callback_(void* user, uint8_t* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    // len is in bytes and a stereo float frame takes 8: 8192 bytes are 1024 frames.
    self->mixer_->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

std::string SdlAudioDevice::open(AudioMixer& mixer, int buffer_frames) {
    close();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no hay audio: ") + SDL_GetError();
        // close() shuts the audio subsystem down only if this object started it.
        owns_subsystem_ = true;
    }
    mixer_ = &mixer;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = mixer.rate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(buffer_frames);
    want.callback = &SdlAudioDevice::callback_;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::string why = std::string("no se puede abrir el audio: ") + SDL_GetError();
        close();
        return why;
    }
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    SDL_PauseAudioDevice(device_, 0);
    return "";
}

void SdlAudioDevice::close() {
    // The device goes first, since its callback reads mixer_, which is cleared last.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (owns_subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        owns_subsystem_ = false;
    }
    mixer_ = nullptr;
}

}  // namespace virla
