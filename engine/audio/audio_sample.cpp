/*
 * Turns WAV and Ogg bytes into interleaved float samples and writes samples back as 16-bit WAV.
 * load_audio_file reads the whole file, picks a decoder by extension and passes on its result. A
 * refusal goes through fail(), which fills the optional error text and yields null; on success the
 * error text is left untouched.
 */
#include "engine/audio/audio_sample.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern "C" int stb_vorbis_decode_memory(const unsigned char* mem, int len, int* channels, int* sample_rate,
                                        short** output);

namespace virla {

std::shared_ptr<AudioSample> AudioSample::mono(std::vector<float> frames, int rate) {
    auto s = std::make_shared<AudioSample>();
    s->channels = 1;
    s->rate = rate;
    s->data = std::move(frames);
    return s;
}

namespace {

// WAV numbers are little-endian; the top byte is widened to unsigned before the shift so that it
// can't overflow a signed int.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

AudioSamplePtr fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return nullptr;
}

}  // namespace

AudioSamplePtr decode_wav(const uint8_t* b, size_t size, std::string* error) {
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return fail(error, "no es un WAV");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    size_t p = 12;
    // Chunks may come in any order and unknown ones are skipped, so samples are converted only
    // after the walk, when both fmt and data are known.
    while (p + 8 <= size) {
        uint32_t len = le32(b + p + 4);
        const uint8_t* body = b + p + 8;
        size_t avail = size - (p + 8);
        if (std::memcmp(b + p, "fmt ", 4) == 0) {
            if (len < 16 || avail < 16) return fail(error, "bloque fmt corto");
            format = le16(body);
            channels = le16(body + 2);
            rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
            if (format == 0xFFFE && len >= 26 && avail >= 26) format = le16(body + 24);  // extensible
        } else if (std::memcmp(b + p, "data", 4) == 0) {
            data = body;
            // A file cut short, or a length larger than the file, yields just the bytes that are
            // there.
            data_size = std::min<size_t>(len, avail);
        }
        // Chunks are padded to an even length: one of 5 bytes advances p by 8 + 5 + 1 = 14.
        p += 8 + static_cast<size_t>(len) + (len & 1);
    }
    if (!data || channels == 0) return fail(error, "faltan los bloques fmt o data");
    if (channels < 1 || channels > 2) return fail(error, "solo se admiten 1 o 2 canales");
    if (rate <= 0) return fail(error, "frecuencia no válida");
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) return fail(error, "formato de muestras no admitido");
    const size_t bytes = static_cast<size_t>(bits / 8);
    const size_t count = data_size / bytes;
    auto s = std::make_shared<AudioSample>();
    s->channels = channels;
    s->rate = rate;
    // Drops a trailing partial frame: 7 values in stereo keep 6.
    s->data.resize(count - count % channels);
    for (size_t i = 0; i < s->data.size(); ++i) {
        const uint8_t* q = data + i * bytes;
        float v = 0.0f;
        if (flt) {
            uint32_t u = le32(q);
            std::memcpy(&v, &u, 4);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 192
            // becomes 0.5.
            v = (static_cast<int>(q[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<int16_t>(le16(q)) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes go to the top of the word so that the shift back by 8 extends the
            // sign: bytes 00 00 80 give -8388608, which is -1.0.
            int32_t x = (q[0] << 8) | (q[1] << 16) | (static_cast<int32_t>(q[2]) << 24);
            v = static_cast<float>(x >> 8) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<int32_t>(le32(q)) / 2147483648.0);
        }
        s->data[i] = v;
    }
    return s;
}

AudioSamplePtr decode_ogg(const uint8_t* bytes, size_t size, std::string* error) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    // Returns frames per channel, negative on failure, and allocates out, which is freed below on
    // both the channel refusal and the success path.
    int frames = stb_vorbis_decode_memory(bytes, static_cast<int>(size), &channels, &rate, &out);
    if (frames < 0 || !out) return fail(error, "no se puede decodificar el Ogg");
    auto s = std::make_shared<AudioSample>();
    if (channels < 1 || channels > 2 || rate <= 0) {
        std::free(out);
        return fail(error, "solo se admiten 1 o 2 canales");
    }
    s->channels = channels;
    s->rate = rate;
    s->data.resize(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < s->data.size(); ++i) s->data[i] = out[i] / 32768.0f;
    std::free(out);
    return s;
}

AudioSamplePtr load_audio_file(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "no se puede abrir " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the path is lowered, so ext must be given in lower case; "A.WAV" then matches ".wav".
    auto ends_with = [&](const char* ext) {
        size_t n = std::strlen(ext);
        if (path.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ext[i]) return false;
        return true;
    };
    if (ends_with(".wav")) return decode_wav(bytes.data(), bytes.size(), error);
    if (ends_with(".ogg")) return decode_ogg(bytes.data(), bytes.size(), error);
    return fail(error, "tipo de sonido desconocido: " + path);
}

std::vector<uint8_t> encode_wav16(const AudioSample& s) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t data_bytes = static_cast<uint32_t>(s.data.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    put32(36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(s.channels));
    put32(static_cast<uint32_t>(s.rate));
    // Bytes per second: 44100 Hz in stereo gives 176400.
    put32(static_cast<uint32_t>(s.rate * s.channels * 2));
    put16(static_cast<uint16_t>(s.channels * 2));
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(data_bytes);
    for (float v : s.data) {
        // Clamping keeps loud samples from wrapping in 16 bits; full scale is 32767, so 2.0 is
        // written as 32767 and -1.0 as -32767.
        float c = std::max(-1.0f, std::min(1.0f, v));
        put16(static_cast<uint16_t>(static_cast<int16_t>(c * 32767.0f)));
    }
    return out;
}

}  // namespace virla
