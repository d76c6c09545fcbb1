// The web-only behaviours on a real page: the program's services started as the game starts
// them, in a window at 1920x1080, with the language picker, the save slots and the render
// profile. What it sees goes into Module.virlaCheck (JSON) for the page's report.
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "art/art.h"
#include "core/util/json.h"
#include "engine/app/app_loop.h"
#include "engine/app/view_capture.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/lang.h"
#include "game/services/render_profile.h"
#include "game/services/save_slots.h"
#include "game/services/settings.h"
#include "game/ui/language_picker.h"
#include "game/world/birthday_party.h"

using namespace virla;

namespace {

constexpr const char* SCENE = "WebCheck";
constexpr const char* CHARACTER =
    "{\n  \"schema_version\": 1,\n  \"name\": \"Mishi\",\n  \"level\": 1\n}";

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Check {
    AppLoop* loop = nullptr;
    RenderProfile* profile = nullptr;
    SaveSlots slots;
    bool first_start = false;
    bool made_character = false;
    int frames = 0;
    int picker_frames = 0;
    bool photo_done = false;
    std::string photo;  // what the party's photo was saved as (the downloaded file's name)
    glm::ivec2 photo_size{0, 0};
};
Check check;

void publish() {
    Json j = Json::object();
    j["web_build"] = RenderProfile::is_web_build() && SaveSlots::WEB_BUILD;
    j["first_start"] = check.first_start;
    j["language"] = Lang::instance->current();
    j["chosen"] = Lang::instance->chosen;
    j["made_character"] = check.made_character;
    j["slot_1"] = read_text(check.slots.slot_path(0));
    j["slot_2_exists"] = check.slots.has_slot(1);
    j["sync_stamp"] = read_text((std::filesystem::path(check.slots.save_dir) / SaveSlots::WEB_STAMP).string());
    const glm::ivec2 win = check.profile->window_size();
    const glm::ivec2 s3 = check.profile->size_3d();
    j["window"] = {win.x, win.y};
    j["size_3d"] = {s3.x, s3.y};
    j["scale"] = check.profile->scale();
    j["renderer_scale"] = check.loop->renderer().render_scale();
    j["web_budget"] = RenderProfile::WEB_PIXEL_BUDGET;
    j["desktop_scale"] = RenderProfile::fit_scale(win.x, win.y, false, 1.0);
    j["picker_frames"] = check.picker_frames;
    j["frames"] = check.frames;
    j["photo_done"] = check.photo_done;
    j["photo"] = check.photo;
    j["photo_size"] = {check.photo_size.x, check.photo_size.y};
    const std::string text = j.dump();
    EM_ASM({ Module.virlaCheck = UTF8ToString($0); }, text.c_str());
}

// The scene: the picker on a first start; counts the frames it was drawn in.
class CheckScene : public Node {
public:
    CheckScene() : Node(SCENE) {}
    void ready() override {
        if (!Lang::instance->chosen) picker_ = LanguagePicker::open(this, true);
    }
    void process(double) override {
        ++check.frames;
        if (picker_ && picker_->is_visible_in_tree()) ++check.picker_frames;
        publish();
    }
    LanguagePicker* picker_ = nullptr;
};

}  // namespace

// The page asks for the picker's choice once it has looked at the picture.
extern "C" EMSCRIPTEN_KEEPALIVE void virla_check_choose(const char* code) {
    Node* scene = check.loop->tree().current_scene();
    auto* s = dynamic_cast<CheckScene*>(scene);
    if (s && s->picker_) s->picker_->choose(code);
}

// The page asks for a photo as the party takes it: the 3D view captured, then saved.
extern "C" EMSCRIPTEN_KEEPALIVE void virla_check_photo() {
    check.photo_done = false;
    ViewCapture::request([](const ViewPicture& picture) {
        check.photo_size = picture.size;
        check.photo = BirthdayParty::store_photo(picture);
        check.photo_done = true;
    });
}

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), ""));
    art::install();

    static EventBus bus;
    EventBus::instance = &bus;
    static DataRegistry registry;
    DataRegistry::instance = &registry;
    static Lang lang;
    Lang::instance = &lang;
    lang.start();
    lang.attach(registry);
    Settings::register_actions(InputMap::instance());
    static Settings settings;
    Settings::instance = &settings;
    settings.start();
    if (!registry.start()) return 1;

    static SceneTree tree;
    WindowConfig config;
    config.width = 1920;
    config.height = 1080;
    std::string why;
    static std::unique_ptr<Window> window = Window::open(config, &why);
    if (!window) {
        std::fprintf(stderr, "[web-check] sin ventana: %s\n", why.c_str());
        return 1;
    }
    static AppLoop loop(tree, *window);
    if (std::string err = loop.init(); !err.empty()) std::fprintf(stderr, "[web-check] %s\n", err.c_str());
    static RenderProfile profile(&settings, &loop.renderer());
    RenderProfile::instance = &profile;
    profile.start(window->drawable_size());
    profile.watch(*window);
    check.loop = &loop;
    check.profile = &profile;

    // A character made on the first start; a second slot made and deleted (the ".sync" stamp).
    check.first_start = !lang.chosen;
    if (!check.slots.has_slot(0)) {
        check.made_character = check.slots.write_slot(0, CHARACTER);
        if (check.slots.write_slot(1, CHARACTER)) check.slots.remove_slot(1);
    }

    SceneRegistry::instance().add(SCENE, [] { return std::make_unique<CheckScene>(); });
    LanguagePicker::reload_scene = [](Node*) { tree.change_scene(std::string_view(SCENE)); };
    tree.change_scene(std::string_view(SCENE));
    publish();
    return loop.run();
}
