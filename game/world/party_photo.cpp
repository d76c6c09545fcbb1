// The group photo: a shared countdown, everyone poses, each client takes its own picture of
// the 3D view, saves it and shows it as a polaroid in the corner.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/app/view_capture.h"
#include "engine/platform/platform.h"
#include "engine/render/texture.h"
#include "engine/scene/tween.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/character/character_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/i18n.h"
#include "game/services/sfx.h"
#include "game/style/ui_theme.h"
#include "game/world/birthday_party.h"
#include "game/world/sailboat.h"

namespace virla {

namespace {
constexpr double REMOTE_SAVE_GAP = 60.0;  // a received photo writes at most one picture a minute
const Color COUNT_COLOR{1.0f, 0.75f, 0.88f, 1.0f};
const Color CAPTION_COLOR{0.45f, 0.2f, 0.35f, 1.0f};

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The result must fit in 63 characters plus the terminator; strftime leaves the buffer unspecified
// when it doesn't, so keep the formats short.
std::string stamp(const std::tm& t, const char* format) {
    char buf[64];
    std::strftime(buf, sizeof buf, format, &t);
    return buf;
}
}  // namespace

#ifdef __EMSCRIPTEN__
bool BirthdayParty::photo_download = true;
#else
bool BirthdayParty::photo_download = false;
#endif

// Turns a time part of T18:07:09 into _18-07-09, since Windows allows no colons in file names. The
// name is only as fine as a second: two photos within the same second share it, and the later one
// overwrites the earlier in the same folder.
std::string BirthdayParty::photo_file_name(const std::tm& local) {
    std::string when = stamp(local, "%Y-%m-%dT%H:%M:%S");
    std::replace(when.begin(), when.end(), 'T', '_');
    std::replace(when.begin(), when.end(), ':', '-');
    return strf(PHOTO_NAME, {when});
}

// The order is the order of preference for save_photo_in(). The user data folder is added on each
// call, so the list is never empty even without a pictures folder.
std::vector<std::string> BirthdayParty::photo_dirs(bool release, const std::string& pictures, const std::string& user_data) {
    std::vector<std::string> dirs;
    if (release && !pictures.empty()) dirs.push_back((std::filesystem::path(pictures) / "Virla").string());
    dirs.push_back((std::filesystem::path(user_data) / "fotos").string());
    return dirs;
}

// Tries the folders in order and stops at the first that takes the whole file, returning its
// absolute path. A folder that fails is logged and the next one is tried; an empty string means
// that none worked.
std::string BirthdayParty::save_photo_in(const std::vector<std::string>& dirs, const std::string& name,
                                         const std::vector<uint8_t>& png) {
    for (const std::string& dir : dirs) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // This call sets ec anew, so a folder that couldn't be created is noticed below, when the
        // file in it fails to open.
        const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(dir) / name, ec);
        bool ok = false;
        if (!ec) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            // Closing flushes the buffered bytes before the state is read, so a write that fails
            // late, as on a full disk, still counts as a failure.
            out.close();
            ok = out.good();
        }
        if (ok) {
            log::info(strf("[cumple] foto guardada: %s", {path.string()}));
            return path.string();
        }
        log::warning(strf("[cumple] no se pudo guardar la foto en %s", {dir}));
    }
    return "";
}

// ---- taking the photo

void BirthdayParty::photo(bool local) {
    // The busy flag holds from the countdown until the polaroid is up, so a second request in that
    // time, local or received, is dropped rather than queued.
    if (photo_busy_ || !inside_) return;
    photo_busy_ = true;
    close_letter();
    // Only a photo started here is announced; sending a received one on would bounce it between
    // the clients.
    if (local) LagoonSession::get().send("cumple", {{"k", "photo"}});
    // A received photo writes a picture at most once a minute.
    const bool write = local || photo_clock_ - last_remote_save_ >= REMOTE_SAVE_GAP;
    // Marked when the countdown starts, and only by received photos that will write. With one at
    // 10 s, another at 50 s shows its polaroid but writes nothing, and one at 70 s writes again.
    // Local photos neither wait for this gap nor use it up.
    if (!local && write) last_remote_save_ = photo_clock_;

    auto* count = ui_()->make_child<Label>("Cuenta", std::to_string(PHOTO_COUNT));
    UiTheme::hud_label(*count, 96);
    count->set_font_color(COUNT_COLOR);
    count->set_horizontal_alignment(HAlign::CENTER);
    count->set_vertical_alignment(VAlign::CENTER);
    count->set_anchors_preset(LayoutPreset::FULL_RECT);
    count->set_mouse_filter(MouseFilter::IGNORE);
    // The steps below run seconds later, when the label or the party may be gone, so they hold
    // weak references and check them each time.
    WeakRef<Label> count_ref(count);
    WeakRef<BirthdayParty> self(this);
    auto steps = create_tween();
    // With a count of 3 the label starts at 3, shows 2 after one second and 1 after two; the call
    // to smile comes at 3 s and the picture is requested 0.7 s later, once the poses have begun.
    for (int n = PHOTO_COUNT - 1; n >= 1; --n) {
        steps->tween_interval(1.0);
        steps->tween_callback([count_ref, n] {
            if (Label* l = count_ref.get()) l->set_text(std::to_string(n));
        });
    }
    steps->tween_interval(1.0);
    steps->tween_callback([self, count_ref] {
        BirthdayParty* party = self.get();
        if (!party) return;
        if (Label* l = count_ref.get()) l->set_text(I18n::t("¡Sonrían!"));
        if (Player* p = party->player_(); p && p->model) p->model->play_action("power_up");
        if (party->guests_cheer) party->guests_cheer(*party, true);
    });
    steps->tween_interval(0.7);
    steps->tween_callback([self, count_ref, write] {
        if (Label* l = count_ref.get()) l->queue_free();
        BirthdayParty* party = self.get();
        if (!party) return;
        // May run after this step has ended, so it looks the party up again. It is also the one
        // place that clears the busy flag once a photo has started, so it has to run even when no
        // picture could be taken.
        auto taken = [self, write](const ViewPicture& picture) {
            BirthdayParty* party = self.get();
            if (!party) return;
            // The flash.
            auto* flash = party->ui_()->make_child<ColorRect>("Flash", Color(1.0f));
            flash->set_anchors_preset(LayoutPreset::FULL_RECT);
            flash->set_mouse_filter(MouseFilter::IGNORE);
            WeakRef<ColorRect> flash_ref(flash);
            auto fade = party->create_tween();
            fade->tween_float(
                [flash_ref](float a) {
                    if (ColorRect* f = flash_ref.get()) f->set_modulate({1.0f, 1.0f, 1.0f, a});
                },
                1.0f, 0.0f, 0.6);
            fade->tween_callback([flash_ref] {
                if (ColorRect* f = flash_ref.get()) f->queue_free();
            });
            if (Sfx::instance) Sfx::instance->play("whirl");
            // A received photo inside the gap skips the file and the spoken message but still gets
            // its flash and polaroid.
            const std::string saved = write ? store_photo(picture) : "";
            if (!saved.empty())
                if (Player* p = party->player_(); p && p->combat) p->combat->say(strf(I18n::t("Foto guardada: %s"), {saved}));
            party->show_polaroid_(picture);
            party->photo_busy_ = false;
            auto boat = party->create_tween();
            boat->tween_interval(1.5);
            boat->tween_callback([self] {
                BirthdayParty* party = self.get();
                // Checked when the delay ends, not when it starts: the party may have finished by
                // then, or an earlier photo may have revealed the boat already.
                if (party && party->fiesta && !party->party_boat()) party->reveal_party_boat();
            });
        };
        // The default is wrapped in a std::function so that both branches of the choice have the
        // same type.
        const auto& take = capture ? capture : std::function<bool(std::function<void(const ViewPicture&)>)>(ViewCapture::request);
        // A refused request finishes at once with an empty picture; otherwise the busy flag would
        // stay set and block later photos.
        if (!take(taken)) taken(ViewPicture{});
    });
}

// Returns the text shown to the player: the full path of a file on disk, or the bare file name for
// a download. Empty means nothing was stored, and photo() then says nothing.
std::string BirthdayParty::store_photo(const ViewPicture& picture) {
    const std::vector<uint8_t> png = picture.png();
    if (png.empty()) return "";
    const std::string name = photo_file_name(local_now());
    if (photo_download) {
        // The result is the reason for a failure, so an empty string is the success case here, the
        // reverse of this method's own result.
        const std::string why = platform::offer_download(name, "image/png", png);
        if (!why.empty()) {
            log::warning(strf("[cumple] no se pudo bajar la foto: %s", {why}));
            return "";
        }
        log::info(strf("[cumple] foto bajada: %s", {name}));
        return name;
    }
    // photo_folders, when set, replaces the usual folders entirely, including the user data one.
    const std::vector<std::string> dirs =
        photo_folders ? photo_folders()
                      : photo_dirs(platform::is_release_build(), platform::pictures_dir(), platform::user_data_dir());
    return save_photo_in(dirs, name, png);
}

// ---- the polaroid

Control* BirthdayParty::polaroid() const { return polaroid_.get(); }

void BirthdayParty::show_polaroid_(const ViewPicture& picture) {
    // An older polaroid goes right away. Its tween may still be running, but holds a weak
    // reference to its own frame and can't touch the new one.
    if (Control* old = polaroid_.get()) old->queue_free();
    auto* frame = ui_()->make_child<PanelContainer>("Polaroid");
    frame->set_mouse_filter(MouseFilter::IGNORE);
    auto style = std::make_shared<StyleBox>();
    style->kind = StyleBox::Kind::FLAT;
    style->bg_color = {0.98f, 0.97f, 0.93f, 1.0f};
    style->set_content_margin_all(10.0f);
    style->shadow_size = 10.0f;
    style->shadow_color = {0.0f, 0.0f, 0.0f, 0.35f};
    frame->add_theme_stylebox_override("panel", style);
    polaroid_ = frame;
    auto* column = frame->make_child<VBoxContainer>("Columna");
    column->set_mouse_filter(MouseFilter::IGNORE);
    auto* image = column->make_child<TextureRect>("Foto", picture.texture());
    image->set_expand(true);
    image->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    image->set_mouse_filter(MouseFilter::IGNORE);
    const float width = 380.0f;
    // The height follows the picture's proportions: 1920 x 1080 gives 380 x 213.75. The max()
    // keeps a width of 0 from dividing by zero.
    image->set_custom_minimum_size({width, width * picture.size.y / std::max(1, picture.size.x)});
    const std::string caption = strf("%s · %s", {strf(I18n::t(TITLE), {NAME}), stamp(local_now(), "%Y-%m-%d")});
    auto* text = column->make_child<Label>("Pie", caption);
    text->set_font_size(18);
    text->set_font_color(CAPTION_COLOR);
    text->set_horizontal_alignment(HAlign::CENTER);
    text->set_mouse_filter(MouseFilter::IGNORE);

    // The bottom right corner, 48 px in and 72 px up, tilted about its middle.
    const glm::vec2 size = frame->combined_minimum_size();
    frame->set_pivot_offset(size * 0.5f);
    frame->set_rotation(POLAROID_TILT);
    frame->set_anchors_preset(LayoutPreset::BOTTOM_RIGHT);
    // The offsets count from the bottom right corner, so they are negative: a frame of 400 x 300
    // gets left -448, top -372, right -48 and bottom -72.
    frame->set_offset(SIDE_LEFT, -size.x - 48.0f);
    frame->set_offset(SIDE_TOP, -size.y - 72.0f);
    frame->set_offset(SIDE_RIGHT, -48.0f);
    frame->set_offset(SIDE_BOTTOM, -72.0f);
    // Starts transparent so that the frame can't appear at full strength before the fade-in takes
    // its first step.
    frame->set_modulate({1.0f, 1.0f, 1.0f, 0.0f});
    WeakRef<PanelContainer> ref(frame);
    auto set_alpha = [ref](float a) {
        if (PanelContainer* f = ref.get()) f->set_modulate({1.0f, 1.0f, 1.0f, a});
    };
    // The frame lives for PHOTO_SHOW plus 1.2 seconds of fading, then frees itself.
    auto life = create_tween();
    life->tween_float(set_alpha, 0.0f, 1.0f, 0.4);
    life->tween_interval(PHOTO_SHOW);
    life->tween_float(set_alpha, 1.0f, 0.0f, 0.8);
    life->tween_callback([ref] {
        if (PanelContainer* f = ref.get()) f->queue_free();
    });
}

}  // namespace virla
