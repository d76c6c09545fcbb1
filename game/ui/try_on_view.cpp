/*
 * Shows a character on a turning pedestal, rendered by an own SubViewport whose texture is drawn
 * over a framed background. The scene is built once in the constructor but stays idle until
 * start() turns on both the rendering and the per-frame work; stop() turns them off and frees the
 * model. show_character() builds a body when there is none or the appearance differs, and
 * otherwise just dresses the existing one again. Dragging turns the same turntable that process()
 * spins, with `since_drag_` deciding when the spin may resume.
 */
#include "game/ui/try_on_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/mesh_kit.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/physics/collision_object.h"
#include "engine/render/camera_math.h"
#include "engine/render/environment.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/style_box.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/game_state.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// A disc of `segments` around: top radius, bottom radius, height, centred on y.
MeshPtr pedestal_mesh(float top, float bottom, float height, int segments, Color colour) {
    // Builds three rings of n vertices and one centre vertex, 3n + 1 in all, or 121 for 40
    // segments. The top edge is stored twice because the face needs upward normals and the side
    // outward ones; sharing them would round the edge off in the shading. There is no bottom face.
    Surface s;
    const float h = height / 2.0f;
    auto ring = [&](float r, float y, const glm::vec3& n_up) {
        for (int i = 0; i < segments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
            s.positions.push_back({std::cos(a) * r, y, std::sin(a) * r});
            // A zero `n_up` asks for the outward normal of the side.
            s.normals.push_back(n_up.y != 0.0f ? n_up : glm::normalize(glm::vec3(std::cos(a), 0.0f, std::sin(a))));
            s.colors.push_back(colour);
        }
    };
    ring(top, h, {0, 1, 0});       // 0: top face
    ring(top, h, {0, 0, 0});       // n: side top
    ring(bottom, -h, {0, 0, 0});   // 2n: side bottom
    const uint32_t n = static_cast<uint32_t>(segments);
    s.positions.push_back({0, h, 0});
    s.normals.push_back({0, 1, 0});
    s.colors.push_back(colour);
    const uint32_t centre = 3 * n;
    for (uint32_t i = 0; i < n; ++i) {
        // Wraps the last segment back to the first: with n = 40, i = 39 joins j = 0.
        const uint32_t j = (i + 1) % n;
        s.indices.insert(s.indices.end(), {centre, j, i});
        s.indices.insert(s.indices.end(), {n + i, n + j, 2 * n + i});
        s.indices.insert(s.indices.end(), {n + j, 2 * n + j, 2 * n + i});
    }
    return Mesh::from_surface(std::move(s));
}

// A round blot generated once and shared afterwards. Alpha falls with the square of the distance:
// 0.45 at the centre, 0.1125 halfway out and 0 at the rim. The min() keeps the corners, which lie
// beyond the rim, at 0 instead of letting the square rise again.
TexturePtr shadow_texture() {
    static TexturePtr t = Texture::generate(64, 64, [](float u, float v) {
        const float d = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2.0f);
        return Color(0.15f, 0.1f, 0.05f, 0.45f * (1.0f - d) * (1.0f - d));
    });
    return t;
}

MeshPtr quad_mesh(float size) {
    Surface s;
    const float h = size / 2.0f;
    s.positions = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    s.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    s.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    s.indices = {0, 2, 1, 0, 3, 2};
    return Mesh::from_surface(std::move(s));
}

}  // namespace

TryOnView::TryOnView() : Control("TryOnView") {
    set_mouse_filter(MouseFilter::STOP);
    set_clip_contents(true);
    build_scene_();
    set_process(false);
}

void TryOnView::build_scene_() {
    viewport_ = make_child<SubViewport>("View");
    viewport_->size = {472, 688};
    viewport_->transparent_background = true;
    viewport_->msaa = 4;
    // Nothing is rendered until start() switches this to ALWAYS.
    viewport_->update = SubViewport::Update::DISABLED;
    auto* env = viewport_->make_child<WorldEnvironment>("Environment");
    env->environment->background = Environment::Background::TRANSPARENT;
    env->environment->ambient_color = Color(0.7f, 0.72f, 0.82f, 1.0f);
    env->environment->ambient_energy = 0.75f;
    auto* key = viewport_->make_child<DirectionalLight3D>("Key");
    key->set_rotation(glm::vec3(glm::radians(-30.0f), glm::radians(28.0f), 0.0f));
    key->color = Color(1.0f, 0.93f, 0.8f, 1.0f);
    key->energy = 1.15f;
    auto* rim = viewport_->make_child<DirectionalLight3D>("Rim");
    rim->set_rotation(glm::vec3(glm::radians(-20.0f), glm::radians(200.0f), 0.0f));
    rim->color = Color(0.65f, 0.9f, 1.0f, 1.0f);
    rim->energy = 0.9f;
    camera_ = viewport_->make_child<Camera3D>("Camera");
    camera_->lens.fov_degrees = 30.0f;
    camera_->current = true;
    viewport_->camera = camera_;
    turntable_ = viewport_->make_child<Node3D>("Turntable");
    auto* pedestal = turntable_->make_child<MeshInstance3D>("Pedestal");
    pedestal->mesh = pedestal_mesh(0.75f, 0.8f, 0.06f, 40, Color(1, 1, 1, 1));
    auto wood = art::toon_material(Color(0.62f, 0.47f, 0.3f, 1.0f), 0.0f, 0.9f);
    pedestal->material_override = wood;
    // Half the height of 0.06 downwards, which puts the top face at y = 0, where the model stands.
    pedestal->set_position(glm::vec3(0.0f, -0.03f, 0.0f));
    auto* shadow = turntable_->make_child<MeshInstance3D>("Shadow");
    shadow->mesh = quad_mesh(1.1f);
    auto dark = StandardMaterial::make(Color(1, 1, 1, 1));
    dark->albedo_texture = shadow_texture();
    dark->unshaded = true;
    dark->transparency = StandardMaterial::Transparency::ALPHA;
    shadow->material_override = dark;
    shadow->cast_shadow = false;
    // Slightly above the pedestal's top, since two surfaces at the same height would flicker
    // against each other.
    shadow->set_position(glm::vec3(0.0f, 0.005f, 0.0f));
    place_camera_();
    picture_ = make_child<TextureRect>("Picture", viewport_->texture());
    picture_->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    picture_->set_expand(true);
    picture_->set_stretch(TextureRect::Stretch::SCALE);
    // The picture covers the whole control, so it must let the mouse through for gui_input to get
    // drags and the wheel.
    picture_->set_mouse_filter(MouseFilter::IGNORE);
}

// The rotation is applied at the eye, so the camera tilts 2 degrees down in place. Zooming changes
// only the distance along z; at about 4.3 units the line of sight has dropped 0.15 and passes
// through FOCUS.
void TryOnView::place_camera_() {
    const glm::vec3 eye = FOCUS + glm::vec3(0.0f, 0.15f, distance_);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), eye) * glm::rotate(glm::mat4(1.0f), glm::radians(-2.0f), {1, 0, 0});
    camera_->set_transform(m);
}

float TryOnView::turn() const { return turntable_->rotation().y; }

void TryOnView::start() {
    running_ = true;
    viewport_->update = SubViewport::Update::ALWAYS;
    set_process(true);
}

// `view_` points into the model, so it is cleared along with it. Resetting the rotation and
// `since_drag_` makes the next showing begin from the front, with the spin starting without a
// wait.
void TryOnView::stop() {
    running_ = false;
    viewport_->update = SubViewport::Update::DISABLED;
    set_process(false);
    if (model_) model_->free_now();
    model_ = nullptr;
    view_ = nullptr;
    appearance_ = "-";
    turntable_->set_rotation(glm::vec3(0.0f));
    since_drag_ = SPIN_AFTER_DRAG;
}

void TryOnView::build_model_(const std::string& appearance) {
    const auto started = std::chrono::steady_clock::now();
    if (model_) model_->free_now();
    model_ = nullptr;
    view_ = nullptr;
    appearance_ = appearance;
    const std::string path = GameState::appearance_scene(appearance);
    std::unique_ptr<Node> built = SceneRegistry::instance().build(path);
    // An appearance with no scene of its own falls back to the player's default scene.
    if (!built) built = Player::build_scene();
    // The body's parts without the player that drives them: no controller, no combat, no collision.
    auto root = std::make_unique<Node3D>("Model");
    // Each pass detaches the first child, so the loop ends when none are left. Parts that are
    // skipped are destroyed with `taken` at the end of the pass, and `built` itself is dropped
    // with the method.
    while (built->child_count() > 0) {
        Node* child = built->child(0);
        std::unique_ptr<Node> taken = built->remove_child(child);
        if (dynamic_cast<PlayerCombat*>(taken.get()) || dynamic_cast<CollisionShape3D*>(taken.get())) continue;
        // Taken before the move below; the move passes on ownership but the object stays where it
        // is, so the raw pointer remains valid.
        if (!view_) view_ = dynamic_cast<EquipmentView*>(taken.get());
        root->add_child(std::move(taken));
    }
    model_ = turntable_->add_child(std::move(root));
    // The rig exists once the body has entered the tree; the armour hangs on it.
    if (view_ && view_->equipment && !view_->equipment->skeleton)
        if (auto* body = dynamic_cast<CharacterModel*>(model_->find_child("Model"))) view_->equipment->skeleton = body->skeleton();
    ++builds_;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::info(strf("[ui] probador: modelo '%s' armado en %d ms", {appearance, static_cast<int64_t>(std::lround(ms))}));
}

// Changed equipment alone does not rebuild the body, it is only refreshed. After stop() there is
// no model, so the next call builds one even for the same appearance.
void TryOnView::show_character(const CharacterState& character) {
    if (!model_ || character.appearance != appearance_) build_model_(character.appearance);
    if (view_) {
        view_->refresh(character);
        ++dressings_;
    }
}

bool TryOnView::shows_armor() const { return view_ && view_->equipment; }

// Counts the time since the last drag and spins once it exceeds SPIN_AFTER_DRAG. Scaling by delta
// keeps the speed the same at any frame rate.
void TryOnView::process(double delta) {
    if (!running_) return;
    since_drag_ += delta;
    if (since_drag_ > SPIN_AFTER_DRAG) turntable_->rotate_y(SPIN_SPEED * static_cast<float>(delta));
    place_camera_();
}

void TryOnView::gui_input(InputEvent& ev) {
    if (ev.is_mouse_motion() && (ev.button_mask & 1)) {
        turntable_->rotate_y(ev.relative.x * DRAG_SPEED);
        // Restarts the wait, so the spin does not pull against the hand during a drag.
        since_drag_ = 0.0;
        accept_event();
    } else if (ev.is_button_pressed(MouseButton::WHEEL_UP) || ev.is_button_pressed(MouseButton::WHEEL_DOWN)) {
        const float step = ev.button == MouseButton::WHEEL_UP ? -ZOOM_STEP : ZOOM_STEP;
        // The clamp holds the distance between ZOOM_MIN and ZOOM_MAX however far the wheel is
        // turned.
        distance_ = std::clamp(distance_ + step, ZOOM_MIN, ZOOM_MAX);
        place_camera_();
        accept_event();
    }
}

void TryOnView::draw(Canvas& canvas) {
    const glm::vec2 s = size();
    auto frame = UiTheme::panel(Color(0.98f, 0.95f, 0.86f, 1.0f), UiTheme::WOOD, 10.0f, 2.0f);
    frame->shadow_size = 0.0f;
    canvas.draw_style_box(*frame, Rect2(glm::vec2(0.0f), s));
    // A soft glow behind the model, a little above the middle.
    const glm::vec2 c(s.x * 0.5f, s.y * 0.42f);
    const float r = s.y * 0.5f;
    // Twelve circles overlap to form the glow. The largest has alpha 0 and the smallest about
    // 0.18, and as the inner ones lie on top of the others, the brightness builds up towards the
    // centre without a hard edge.
    for (int i = 12; i >= 1; --i) {
        const float f = static_cast<float>(i) / 12.0f;
        canvas.draw_circle(c, r * f, Color(1.0f, 0.99f, 0.95f, 0.9f * (1.0f - f) * 0.22f));
    }
}

}  // namespace virla
