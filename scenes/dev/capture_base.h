#pragma once
// The capture base: a developer scene that loads the game's world scene under itself, reads
// its launch arguments into a table, places the camera ("cam" eye and "cam_at" look-at point)
// and the player ("pos"), runs a setup step once the world is ready and a step every frame,
// and writes pictures of the view (or the whole screen) as numbered PNG files. The scenes that make screenshots and
// clips the same way every time extend it.
//
// Arguments come from the command line after "--": "key=value" or a bare "key" (a flag, kept
// with an empty value). A number that does not read as one logs a "[capture]" error and the
// entry is skipped; nothing here throws on what a developer typed.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/input/input_event.h"
#include "engine/scene/node3d.h"

namespace virla {
class Camera3D;
class Player;
}  // namespace virla

namespace virla::dev {

class CaptureBase : public Node3D {
public:
    using Args = std::map<std::string, std::string>;
    // Builds the game scene the capture runs in (the world region unless a test sets another).
    using SceneMaker = std::function<std::unique_ptr<Node>()>;
    static inline SceneMaker scene_maker;

    // The table of "key=value" entries and bare flags; later entries win.
    static Args parse_args(const std::vector<std::string>& list);
    // The arguments the program was started with (after "--").
    static Args launch_args();

    explicit CaptureBase(std::string name, Args args);

    // --- The argument table ---
    Args _args;
    bool has(const std::string& key) const { return _args.count(key) > 0; }
    std::string text(const std::string& key, const std::string& fallback = "") const;
    // The value as a number; none (with a logged error) when it is malformed, none silently
    // when the key is absent.
    std::optional<double> number(const std::string& key) const;
    double number_or(const std::string& key, double fallback) const;
    // The value as comma-separated numbers; none (logged) when any of them is malformed.
    std::optional<std::vector<double>> numbers(const std::string& key) const;
    // Three numbers x,y,z; none (logged) unless there are exactly three good ones.
    std::optional<glm::vec3> point(const std::string& key) const;
    // Whole frame numbers separated by `sep`; malformed ones are logged and left out.
    std::vector<int> frame_list(const std::string& key, char sep = ',') const;
    // Entries "frame:rest" separated by `sep`; an entry without a good frame is logged and left out.
    std::vector<std::pair<int, std::string>> frame_entries(const std::string& key, char sep = ';') const;

    // Helpers the scenes share, for any text (the parts of a larger value).
    static std::optional<double> parse_number(const std::string& text);
    static std::optional<int> parse_frame(const std::string& text);
    static std::vector<std::string> split(const std::string& text, char sep);

    // --- Frames ---
    // 0 before the first frame; each frame first adds one, so the first frame is 1.
    int frame() const { return frame_; }
    // The key is present and its value, read as a whole number, is the current frame; a value
    // that is no whole number is logged (once) and never due.
    bool due(const std::string& key) const;

    // --- The scene ---
    Node* _scene = nullptr;
    Player* player() const;
    Camera3D* capture_camera() const { return camera_; }
    // A camera of the capture's own at `eye` looking at `at`, made the current one.
    Camera3D* place_camera(const glm::vec3& eye, const glm::vec3& at, float fov_degrees = 0.0f);

    // --- Scripted input (queued as hardware input) ---
    static void send(const InputEvent& event);
    static void pointer_to(const glm::vec2& at);
    static void click(const glm::vec2& at, MouseButton button = MouseButton::LEFT);
    // Press and release of a key by name; false (logged) when there is no such key.
    static bool tap_key(const std::string& name);
    static void press_action(const std::string& action);

    // --- Pictures ---
    // "captura.png" with frame 30 gives "captura_30.png" (the folder kept).
    static std::string picture_path(const std::string& out, int frame);
    // Writes a picture as PNG at `path`: the 3D view alone (the interface hidden while it is
    // taken), or with `whole_screen` the screen as last shown, interface included. False when
    // no loop runs; `written` (optional) hears whether the file was written.
    static bool save_picture(const std::string& path, std::function<void(bool)> written = nullptr,
                             bool whole_screen = false);
    // Whether the numbered pictures hold the whole screen (windows and HUD) or the view alone.
    bool _whole_screen = false;
    // Writes the bytes at the path, making its folders; whether it was written.
    static bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

protected:
    void ready() override;
    void process(double delta) override;
    // Once, when the world is ready: the base places camera and player.
    virtual void _setup_scene();
    // Every frame after the counter advanced; the scenes run the base's at the end of theirs.
    virtual void _frame(double delta);
    // Logs an error line once for the run (the readers and frame work repeat every frame).
    void complain_once_(const std::string& line) const { complain_(line); }
    // Before the counter advances (frame() is still the last frame's number).
    virtual void _before_frame(double) {}

private:
    void complain_(const std::string& line) const;
    // "seq" = frames, "out" = path (default "captura.png" in the per-user data folder): each
    // listed frame's picture, asked for just before that frame.
    void save_due_pictures_();
    mutable std::set<std::string> complained_;
    int frame_ = 0;
    bool set_up_ = false;
    Camera3D* camera_ = nullptr;
};

}  // namespace virla::dev
