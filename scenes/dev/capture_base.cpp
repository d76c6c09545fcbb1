/*
 * Runs a scripted capture from a table of text arguments that is read again as frames pass, not
 * parsed once up front. ready puts a character and the world in place, the first process call runs
 * _setup_scene, and from then on process leads each frame through _before_frame, the pictures due,
 * the counter and _frame. The typed readers look a key up in `_args`, hand its text to
 * parse_number, parse_frame or split, and report bad text through complain_. Scripted input
 * funnels through send, and pictures go from save_picture to write_file.
 */
#include "scenes/dev/capture_base.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/app/app_loop.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/platform/platform.h"
#include "engine/render/png.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/player/player.h"
#include "game/services/game_state.h"
#include "game/style/ui_theme.h"
#include "game/world/region_scene.h"

namespace virla::dev {

namespace {

// Walks the whole subtree. `keep` retains its flag, but its children are still visited.
void clear_current_cameras(Node* node, Camera3D* keep) {
    if (!node) return;
    if (auto* cam = dynamic_cast<Camera3D*>(node); cam && cam != keep) cam->current = false;
    for (const auto& c : node->children()) clear_current_cameras(c.get(), keep);
}

}  // namespace

CaptureBase::Args CaptureBase::parse_args(const std::vector<std::string>& list) {
    Args out;
    for (const std::string& a : list) {
        if (a.empty()) continue;
        // Only the first '=' splits, so "out=a=b" gives key "out" with value "a=b". An entry that
        // starts with '=' has no key and is dropped.
        const size_t eq = a.find('=');
        if (eq == std::string::npos)
            out[a] = "";
        else if (eq > 0)
            out[a.substr(0, eq)] = a.substr(eq + 1);
    }
    return out;
}

CaptureBase::Args CaptureBase::launch_args() { return parse_args(UiTheme::user_args()); }

CaptureBase::CaptureBase(std::string name, Args args) : Node3D(std::move(name)), _args(std::move(args)) {}

// The fallback serves an absent key only: a bare flag is present, so it returns its empty value.
std::string CaptureBase::text(const std::string& key, const std::string& fallback) const {
    auto it = _args.find(key);
    return it == _args.end() ? fallback : it->second;
}

std::optional<double> CaptureBase::parse_number(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    const std::string t = text.substr(b, e - b + 1);
    // strtod sets errno on a range error but never clears it, so an old ERANGE would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole trimmed text must be consumed, so "12px" is refused. strtod also reads "inf" and
    // "nan", which the finite check turns away.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> CaptureBase::parse_frame(const std::string& text) {
    auto v = parse_number(text);
    // "30.0" reads as 30 and "30.5" is refused. The bound keeps the cast below inside the range of
    // int. Negative values pass, though the frame counter never reaches them.
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9) return std::nullopt;
    return static_cast<int>(*v);
}

// Empty parts are dropped: "1,,2," gives "1" and "2", and empty text gives an empty list.
std::vector<std::string> CaptureBase::split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t at = text.find(sep, from);
        const std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!part.empty()) out.push_back(part);
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return out;
}

std::optional<double> CaptureBase::number(const std::string& key) const {
    auto it = _args.find(key);
    if (it == _args.end()) return std::nullopt;
    auto v = parse_number(it->second);
    if (!v) complain_(strf("[capture] '%s' no es un número: '%s'", {key, it->second}));
    return v;
}

double CaptureBase::number_or(const std::string& key, double fallback) const {
    return number(key).value_or(fallback);
}

// One bad part voids the whole list, unlike frame_list, which keeps the good ones. A bare flag
// gives an empty list, not none.
std::optional<std::vector<double>> CaptureBase::numbers(const std::string& key) const {
    auto it = _args.find(key);
    if (it == _args.end()) return std::nullopt;
    std::vector<double> out;
    for (const std::string& part : split(it->second, ',')) {
        auto v = parse_number(part);
        if (!v) {
            complain_(strf("[capture] '%s' no es una lista de números: '%s'", {key, it->second}));
            return std::nullopt;
        }
        out.push_back(*v);
    }
    return out;
}

std::optional<glm::vec3> CaptureBase::point(const std::string& key) const {
    auto v = numbers(key);
    if (!v) return std::nullopt;
    if (v->size() != 3) {
        complain_(strf("[capture] '%s' tiene que ser x,y,z: '%s'", {key, text(key)}));
        return std::nullopt;
    }
    return glm::vec3(static_cast<float>((*v)[0]), static_cast<float>((*v)[1]), static_cast<float>((*v)[2]));
}

std::vector<int> CaptureBase::frame_list(const std::string& key, char sep) const {
    std::vector<int> out;
    for (const std::string& part : split(text(key), sep)) {
        if (auto f = parse_frame(part))
            out.push_back(*f);
        else
            complain_(strf("[capture] '%s': cuadro inválido '%s'", {key, part}));
    }
    return out;
}

std::vector<std::pair<int, std::string>> CaptureBase::frame_entries(const std::string& key, char sep) const {
    std::vector<std::pair<int, std::string>> out;
    for (const std::string& entry : split(text(key), sep)) {
        // The first colon ends the frame number, so "30:a:b" gives 30 with "a:b", and "30:" gives
        // 30 with empty text.
        const size_t colon = entry.find(':');
        auto f = colon == std::string::npos ? std::nullopt : parse_frame(entry.substr(0, colon));
        if (!f) {
            complain_(strf("[capture] '%s': entrada inválida '%s'", {key, entry}));
            continue;
        }
        out.emplace_back(*f, entry.substr(colon + 1));
    }
    return out;
}

void CaptureBase::complain_(const std::string& line) const {
    // The readers run every frame: each bad entry is told once.
    if (complained_.insert(line).second) log::error(line);
}

// The answer depends on where it is asked: for the value 5, _frame sees it true in the fifth
// process call, while _before_frame sees it true in the sixth, before the counter moves on.
bool CaptureBase::due(const std::string& key) const {
    auto it = _args.find(key);
    if (it == _args.end()) return false;
    auto f = parse_frame(it->second);
    if (!f) complain_(strf("[capture] '%s': cuadro inválido '%s'", {key, it->second}));
    return f && *f == frame_;
}

Player* CaptureBase::player() const {
    SceneTree* t = tree();
    if (!t) return nullptr;
    for (Node* n : t->nodes_in_group("player"))
        if (auto* p = dynamic_cast<Player*>(n)) return p;
    return nullptr;
}

// The camera is created on the first call and reused later. add_child takes ownership, so
// `camera_` is only a borrowed pointer.
Camera3D* CaptureBase::place_camera(const glm::vec3& eye, const glm::vec3& at, float fov_degrees) {
    if (!camera_) camera_ = add_child(std::make_unique<Camera3D>("CaptureCamera"));
    camera_->set_global_position(eye);
    // An eye that sits on its target gives no direction to look in, so the camera keeps its
    // rotation.
    if (glm::length(at - eye) > 1e-4f) camera_->look_at(at);
    // Zero, the default, leaves the lens as it was.
    if (fov_degrees > 0.0f) camera_->lens.fov_degrees = fov_degrees;
    // Starts from the tree's root because the world's own cameras may be flagged current too; the
    // flags are cleared before this camera takes over.
    clear_current_cameras(tree() ? tree()->root() : this, camera_);
    camera_->make_current();
    return camera_;
}

void CaptureBase::send(const InputEvent& event) { Input::instance().parse_input_event(event); }

void CaptureBase::pointer_to(const glm::vec2& at) {
    InputEvent e;
    e.type = InputEventType::MOUSE_MOTION;
    e.position = e.global_position = at;
    // Carries the buttons now held, so a move between a press and a release still reads as a drag.
    e.button_mask = Input::instance().mouse_button_mask();
    send(e);
}

// The pointer moves first, so the press lands where the pointer already is. The release reuses the
// same event with an empty button mask.
void CaptureBase::click(const glm::vec2& at, MouseButton button) {
    pointer_to(at);
    InputEvent e;
    e.type = InputEventType::MOUSE_BUTTON;
    e.button = button;
    e.position = e.global_position = at;
    e.pressed = true;
    e.button_mask = mouse_mask(button);
    send(e);
    e.pressed = false;
    e.button_mask = 0;
    send(e);
}

bool CaptureBase::tap_key(const std::string& name) {
    const KeyCode code = key_from_name(name);
    if (code == 0) {
        log::error(strf("[capture] no existe la tecla '%s'", {name}));
        return false;
    }
    InputEvent e;
    e.type = InputEventType::KEY;
    e.physical = code;
    e.keycode = logical_of(code);
    // A key without a logical code falls back to its physical one, so `keycode` is never zero
    // here.
    if (e.keycode == 0) e.keycode = code;
    e.pressed = true;
    send(e);
    e.pressed = false;
    send(e);
    return true;
}

// Sends the press alone; a release has to go through send as an event of its own.
void CaptureBase::press_action(const std::string& action) {
    InputEvent e;
    e.type = InputEventType::ACTION;
    e.action = action;
    e.pressed = true;
    send(e);
}

// Only the last extension is replaced, and always by .png: "clips/a.b.jpg" with frame 7 gives
// "clips/a.b_7.png".
std::string CaptureBase::picture_path(const std::string& out, int frame) {
    const std::filesystem::path p(out);
    std::filesystem::path stem = p;
    stem.replace_extension();
    return stem.string() + "_" + std::to_string(frame) + ".png";
}

bool CaptureBase::write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error code overload keeps a folder failure from throwing; the file then fails to open
    // and the result is false.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool CaptureBase::save_picture(const std::string& path, std::function<void(bool)> written, bool whole_screen) {
    AppLoop* loop = AppLoop::current();
    if (!loop) return false;
    // Path and callback are captured by value, so this stays valid if the loop calls it after
    // save_picture has returned.
    auto store = [path, written](const glm::ivec2& size, const std::vector<uint8_t>& rgba) {
        bool ok = false;
        const std::vector<uint8_t> png = encode_png(size.x, size.y, rgba);
        if (png.empty()) {
            log::warning(strf("[capture] no hay imagen para %s", {path}));
        } else {
            ok = write_file(path, png);
            if (!ok) log::error(strf("[capture] no se pudo escribir %s", {path}));
        }
        if (written) written(ok);
    };
    if (!whole_screen) {
        loop->capture_view([store](const ViewPicture& picture) { store(picture.size, picture.rgba); });
        return true;
    }
    // The loop keeps a copy of each picture it presents once asked to.
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0, 0};
    // A failed read turns keeping on for later calls. This call still goes on to `store`, so
    // `written` hears an outcome either way.
    if (!loop->read_screen(&rgba, &size)) loop->set_keep_screen(true);
    store(size, rgba);
    return true;
}

void CaptureBase::ready() {
    // A fresh kitten that is never saved when no game is live, so a capture leaves the
    // player's slots alone.
    if (GameState* state = GameState::instance; state && !state->character) {
        // Done before the scene is built, so the character is already there when the world's nodes
        // are made.
        state->character = state->make_character("Miso", "gatito");
        state->slot = -1;
    }
    // Whole-screen pictures are taken from the screen as it was last shown.
    if (AppLoop* loop = AppLoop::current(); loop && _whole_screen && has("seq")) loop->set_keep_screen(true);
    // A scene that was set before ready is kept, and nothing is built.
    if (!_scene) {
        std::unique_ptr<Node> scene = scene_maker ? scene_maker() : RegionScene::build();
        if (scene) _scene = add_child(std::move(scene));
    }
}

void CaptureBase::process(double delta) {
    // Setup waits for the first process call, after ready has added the world, so that player()
    // can find its node.
    if (!set_up_) {
        set_up_ = true;
        _setup_scene();
    }
    _before_frame(delta);
    // Asked for before the increment: with "seq=1" the first call sees frame_ 0, and next is 1.
    save_due_pictures_();
    ++frame_;
    _frame(delta);
}

void CaptureBase::save_due_pictures_() {
    const int next = frame_ + 1;
    for (int f : frame_list("seq"))
        if (f == next) {
            const std::string out = text("out", platform::user_data_dir() + "/captura.png");
            const std::string path = picture_path(out, next);
            if (save_picture(path, nullptr, _whole_screen)) log::info(strf("[capture] cuadro %d → %s", {next, path}));
        }
}

void CaptureBase::_setup_scene() {
    // The camera needs both keys; with only one of them it is left alone.
    if (has("cam_at"))
        if (auto eye = point("cam"))
            if (auto at = point("cam_at")) place_camera(*eye, *at);
    if (Player* p = player())
        if (auto at = point("pos")) p->teleport(*at);
}

void CaptureBase::_frame(double) {
    // Zero, a negative value or no "frames" key lets the run go on without end. The value may be
    // fractional: 2.5 ends the run at frame 3.
    if (auto last = number("frames"); last && *last > 0 && frame_ >= *last)
        if (SceneTree* t = tree()) t->quit(0);
}

}  // namespace virla::dev
