/*
 * Keeps the frame's texts and photo current by two routes. Each process() compares the character's
 * path, gold and level with what was last shown, and counts wait_ down to the next take_photo().
 * That call builds the double if needed, dresses and poses it, aims the camera at its head and
 * requests one draw. Bus signals take no photo themselves: they reset wait_, and an equip also
 * sets redress_. ready() must run first, since it creates the view, camera and labels; without a
 * player holding a model, photos are skipped.
 */
#include "game/hud/player_frame.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "engine/anim/skeleton.h"
#include "engine/render/camera_math.h"
#include "engine/physics/collision_object.h"
#include "engine/render/environment.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/label.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/player/player_combat.h"
#include "game/services/key_names.h"
#include "game/style/hud_kit.h"
#include "game/player/player.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/style/hud_style.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// Null until the service exists and holds a character, so each caller tests the result.
CharacterState* character() {
    return GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
}

// Depth first: the node itself, then its children in order, so the first skeleton met on the way
// down wins. A null node gives null.
Skeleton3D* first_skeleton(Node* n) {
    if (!n) return nullptr;
    if (auto* s = dynamic_cast<Skeleton3D*>(n)) return s;
    for (const auto& c : n->children())
        if (Skeleton3D* s = first_skeleton(c.get())) return s;
    return nullptr;
}

}  // namespace

PlayerFrame::PlayerFrame(std::string name) : PortraitFrame(std::move(name)) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_position(glm::vec2(8.0f, 6.0f));
    set_size(glm::vec2(PORTRAIT + PLATE_WIDTH, PORTRAIT));
}

PlayerFrame::~PlayerFrame() = default;

TexturePtr PlayerFrame::photo() const { return view_ ? view_->texture() : nullptr; }

void PlayerFrame::ready() {
    view_ = make_child<SubViewport>("Photo");
    view_->size = glm::ivec2(PHOTO_SIZE);
    view_->transparent_background = true;
    // A world of its own: the world's shade, fog and nearby walls never reach the portrait.
    view_->own_world = true;
    // No drawing goes on by itself; each photo asks for its own with request_draw().
    view_->update = SubViewport::Update::DISABLED;
    auto* env = view_->make_child<WorldEnvironment>("Environment");
    env->environment->background = Environment::Background::TRANSPARENT;
    env->environment->ambient_color = Color(0.72f, 0.72f, 0.8f, 1.0f);
    env->environment->ambient_energy = 0.8f;
    auto* key = view_->make_child<DirectionalLight3D>("Key");
    key->set_rotation(glm::vec3(glm::radians(-30.0f), glm::radians(28.0f), 0.0f));
    key->color = Color(1.0f, 0.94f, 0.82f, 1.0f);
    key->energy = 1.1f;
    camera_ = view_->make_child<Camera3D>("PhotoCamera");
    camera_->lens.fov_degrees = PHOTO_FOV;
    camera_->lens.near = 0.05f;
    camera_->lens.far = 3.0f;
    camera_->current = true;
    view_->camera = camera_;

    auto* plate = make_child<Control>("Plate");
    plate->set_mouse_filter(MouseFilter::IGNORE);
    // The plate starts at x 66, tucked under the 92 wide portrait. Its labels sit 34 further in,
    // at x 100, just clear of the portrait's edge.
    plate->set_position(glm::vec2(PORTRAIT - 26.0f, 18.0f));
    plate->set_size(glm::vec2(PLATE_WIDTH, 50.0f));
    auto box = UiTheme::panel(UiTheme::darkened(UiTheme::WOOD_DARK, 0.15f), UiTheme::GOLD, 8.0f, 2.0f);
    plate->draw_callback = [box](Control& c, Canvas& canvas) { box->draw(canvas, Rect2(glm::vec2(0.0f), c.size())); };
    name_ = hud::add_label(plate, "Name", HudStyle::MEDIUM, UiTheme::TITLE_TEXT);
    name_->set_position(glm::vec2(34.0f, 5.0f));
    sub_ = hud::add_label(plate, "Sub", HudStyle::SMALL, UiTheme::HUD_TEXT);
    sub_->set_position(glm::vec2(34.0f, 27.0f));

    auto mat = CanvasMaterial::load(SHADER);
    // Bound once. Later photos are drawn by the same view, so the material needs no further
    // change.
    mat->set_param("photo", CanvasMaterial::Value(view_->texture()));
    portrait_ = make_child<ShaderRect>("Portrait", mat);
    portrait_->set_size(glm::vec2(PORTRAIT));
    portrait_->set_mouse_filter(MouseFilter::STOP);
    auto portrait_tip = [this] {
        portrait_->tooltip_text = KeyNames::in_text(I18n::t("Tu personaje. I: inventario y equipo."), {{"I", "inventory"}});
    };
    // Run once for the first text, then again on each key change, because the tip names the
    // inventory key.
    portrait_tip();
    hud::on_keys_changed(this, portrait_tip);
    auto* badge = make_child<Control>("LevelBadge");
    badge->set_mouse_filter(MouseFilter::IGNORE);
    badge->set_position(glm::vec2(0.0f, PORTRAIT - 26.0f));
    badge->set_size(glm::vec2(30.0f, 26.0f));
    badge->draw_callback = [](Control& c, Canvas& canvas) {
        canvas.draw_circle(c.size() * 0.5f, 13.0f, UiTheme::GOLD);
        canvas.draw_circle(c.size() * 0.5f, 11.0f, UiTheme::WOOD_DARK);
    };
    level_ = hud::add_label(badge, "Level", HudStyle::SMALL, UiTheme::TITLE_TEXT);
    level_->set_anchors_preset(LayoutPreset::FULL_RECT);
    level_->set_horizontal_alignment(HAlign::CENTER);
    level_->set_vertical_alignment(VAlign::CENTER);

    CharacterState* ch = character();
    name_->set_text(ch && !ch->name.empty() ? ch->name : I18n::t("Sin nombre"));
    if (EventBus* bus = EventBus::instance) {
        // Dressing tells of every slot it fills: the copy is dressed once, for the next photo.
        bus->item_equipped.connect(this, [this](const std::string&) {
            // Each signal sets the countdown back to 0.3 seconds, so a burst of equips ends in one
            // photo after the last.
            wait_ = 0.3;
            redress_ = true;
        });
        // This can delay a photo as well as hasten it: one due in 0.2 seconds now waits 1.8.
        bus->level_up.connect(this, [this](int64_t) { wait_ = 1.8; });
        bus->player_respawned.connect(this, [this] { wait_ = 0.5; });
    }
}

void PlayerFrame::process(double delta) {
    if (CharacterState* ch = character()) {
        const std::string path = ch->main_path();
        // shown_gold_ starts at -1, so the line is written on the first pass even for a character
        // with 0 gold.
        if (path != shown_path_ || ch->gold != shown_gold_) {
            shown_path_ = path;
            shown_gold_ = ch->gold;
            auto it = TREE_NAMES.find(path);
            const std::string virla = I18n::t(it == TREE_NAMES.end() ? NO_PATH : it->second);
            sub_->set_text(strf(I18n::t("%s · %d de oro"), {virla, std::to_string(ch->gold)}));
        }
        if (ch->level != shown_level_) {
            shown_level_ = ch->level;
            level_->set_text(std::to_string(ch->level));
        }
    }
    wait_ -= delta;
    if (wait_ <= 0.0) {
        // Reset before the attempt, so a skipped photo also waits the full interval instead of
        // retrying each frame.
        wait_ = PHOTO_EVERY;
        take_photo();
    }
}

void PlayerFrame::build_double_() {
    CharacterState* ch = character();
    const std::string body = ch ? ch->appearance : "";
    // Tests double_ as well as the body name: after a failed build the name is already stored, but
    // the missing double makes the next photo try again.
    if (double_ && body == double_body_) return;
    if (double_) double_->free_now();
    double_ = nullptr;
    // dress_ points into the tree just freed, so it has to be cleared along with double_.
    dress_ = nullptr;
    double_skeleton_.reset();
    double_body_ = body;
    std::unique_ptr<Node> built = SceneRegistry::instance().build(GameState::appearance_scene(body));
    if (!built) built = Player::build_scene();
    if (!built) return;
    // The body's parts without the player that drives them: no controller, no combat, no collision.
    auto root = std::make_unique<Node3D>("Double");
    // Always takes child 0, since each removal moves the rest up. A skipped part is destroyed when
    // taken goes out of scope.
    while (built->child_count() > 0) {
        std::unique_ptr<Node> taken = built->remove_child(built->child(0));
        if (dynamic_cast<PlayerCombat*>(taken.get()) || dynamic_cast<CollisionShape3D*>(taken.get())) continue;
        if (!dress_) dress_ = dynamic_cast<EquipmentView*>(taken.get());
        root->add_child(std::move(taken));
    }
    // The view owns the double from here on; double_ only borrows it.
    double_ = view_->add_child(std::move(root));
    // Silenced before refresh() below dresses the copy, so that its dressing is not announced.
    if (dress_ && dress_->equipment) dress_->equipment->announces = false;
    if (dress_ && dress_->equipment && !dress_->equipment->skeleton)
        if (auto* model = dynamic_cast<CharacterModel*>(double_->find_child("Model"))) dress_->equipment->skeleton = model->skeleton();
    if (dress_ && ch) dress_->refresh(*ch);
    // It holds still: only the photo poses it.
    std::vector<Node*> stack{double_};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Switched off node by node, and after dressing, so that pieces added by the refresh above
        // are covered too.
        n->set_process(false);
        n->set_physics_process(false);
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    double_skeleton_ = first_skeleton(double_);
}

void PlayerFrame::pose_double_() {
    Player* p = player.get();
    Skeleton3D* mine = double_skeleton_.get();
    Skeleton3D* theirs = skeleton_.get();
    if (!p || !p->model || !double_ || !mine) return;
    // The kitten's facing, at the portrait world's origin.
    glm::mat4 m = p->model->global_transform();
    // Replaces only the translation column; the model's rotation and scale stay in the matrix.
    m[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    double_->set_transform(m);
    // A fallen kitten is shown standing: its last pose is never the fall.
    if (!theirs || p->model->is_dead() || theirs->bone_count() != mine->bone_count()) {
        mine->reset_bone_poses();
        return;
    }
    // Poses are paired by bone index, which is why differing bone counts were turned away above.
    for (int b = 0; b < mine->bone_count(); ++b) mine->set_bone_pose(b, theirs->bone_pose(b));
}

void PlayerFrame::take_photo() {
    Player* p = player.get();
    // Leaving here keeps redress_ set, so the pending change of clothes waits for a later photo.
    if (!p || !p->model) return;
    if (!skeleton_.get()) skeleton_ = first_skeleton(p->model);
    build_double_();
    if (redress_ && dress_)
        if (CharacterState* c = character()) dress_->refresh(*c);
    redress_ = false;
    // Comes after building and dressing and before measuring: the head position and the box below
    // are read from the posed double.
    pose_double_();
    Skeleton3D* s = double_skeleton_.get();
    if (!s) return;
    if (head_ < 0 || head_ >= s->bone_count()) head_ = s->find_bone("Head");
    if (head_ < 0) return;
    const glm::vec3 head = glm::vec3(s->bone_world_pose(head_)[3]);
    const float rest = glm::vec3((s->global_transform() * s->bone_global_rest(head_))[3]).y;
    const Aabb box = subtree_aabb(double_);
    const float top_of_box = box.empty() ? head.y + 0.3f : box.end().y;
    // Space above the head bone, kept within 0.12 to 0.6. A box top at 1.3 over a rest height of
    // 1.0 gives 0.3; a tall hat reaching 2.0 gives 1.0, cut to 0.6.
    const float head_height = std::clamp(top_of_box - rest, 0.12f, 0.6f);
    const float chin = head.y - CHIN;
    const float top = head.y + head_height;
    const glm::vec3 centre(head.x, (chin + top) * 0.5f, head.z);
    // Half the framed height over the tangent of half the view angle. A head_height of 0.3 frames
    // 0.4, so 0.4 * 1.45 * 0.5 / 0.268 is about 1.08. The clamp above keeps this between about 0.6
    // and 1.9, inside the camera's near and far planes.
    const float distance = (top - chin) * PHOTO_MARGIN * 0.5f / std::tan(glm::radians(PHOTO_FOV) * 0.5f);
    glm::vec3 f = p->forward();
    f.y = 0.0f;
    // A forward that points straight up or down leaves nothing after flattening, and normalizing
    // it would divide by zero; +Z stands in.
    f = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
    const float a = glm::radians(PHOTO_TURN);
    // Turns the facing about the vertical axis, for a view slightly from the side. A facing of (0,
    // 0, 1) becomes about (0.47, 0, 0.88).
    const glm::vec3 dir(f.x * std::cos(a) + f.z * std::sin(a), 0.0f, -f.x * std::sin(a) + f.z * std::cos(a));
    camera_->set_transform(looking_at(centre + dir * distance, centre));
    view_->request_draw();
    ++photos_;
}

}  // namespace virla
