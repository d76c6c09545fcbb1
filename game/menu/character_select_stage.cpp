/*
 * Runs a character menu set around a campfire: five seats with bodies or backpacks, a draft
 * character for the creator, mouse picking and the camera. enter_tree builds the scene once, and
 * show_slot needs the seat nodes made there, so characters can be seated only afterwards.
 * Selection, window size and creator mode mostly just change goal_, and process eases the camera
 * towards it. While the intro runs, process instead blends from the sky view to that same goal.
 * The height stored for each seat links seating to picking and to the selection glow.
 */
#include "game/menu/character_select_stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/render/camera_math.h"
#include "engine/render/nodes.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"

namespace virla {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

float smoothstep01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Position in a straight line, orientation by spherical interpolation.
glm::mat4 blend(const glm::mat4& a, const glm::mat4& b, float t) {
    // Both matrices must be free of scale, since a quaternion holds rotation alone and the result
    // is rebuilt from it.
    const glm::quat qa = glm::quat_cast(glm::mat3(a)), qb = glm::quat_cast(glm::mat3(b));
    glm::mat4 m = glm::mat4_cast(glm::slerp(qa, qb, t));
    m[3] = glm::vec4(glm::mix(glm::vec3(a[3]), glm::vec3(b[3]), t), 1.0f);
    return m;
}

}  // namespace

CharacterSelectStage::CharacterSelectStage() : Node3D("Stage") {}
CharacterSelectStage::~CharacterSelectStage() = default;

// Turns a seat towards the overview camera, then adds its own offset in degrees. Height is
// ignored, and 0 faces +z: a camera offset of (1, 0, 1) gives 45 degrees.
float CharacterSelectStage::facing(int index) {
    const glm::vec3 d = OVERVIEW.eye - SPOTS[index].pos;
    return std::atan2(d.x, d.z) + SPOTS[index].turn * DEG;
}

glm::mat4 CharacterSelectStage::view_transform(const View& v) { return looking_at(v.eye, v.at); }

float CharacterSelectStage::fitted_fov(glm::vec2 viewport) {
    const float aspect = viewport.x / std::max(1.0f, viewport.y);
    if (aspect >= WIDE) return CAMERA_FOV;
    // On screens narrower than WIDE the vertical angle grows so that the sideways view stays the
    // same and the outer seats are not cut off. At 4:3, the tangent of the half angle becomes 1.33
    // times larger.
    const float half_h = std::tan(CAMERA_FOV * 0.5f * DEG) * WIDE;  // the 16:9 sideways field
    return 2.0f * std::atan(half_h / aspect) / DEG;
}

glm::mat4 CharacterSelectStage::framed(const View& v) const {
    glm::mat4 m = view_transform(v);
    const float fov = camera_ ? camera_->lens.fov_degrees : fitted_fov(viewport_);
    const float aspect = viewport_.x / std::max(1.0f, viewport_.y);
    // Half the width visible at the target's distance. Sliding the camera right by a share of it
    // moves the target left by that share of half the screen: a share of 0.3 would put it 30% of
    // the way to the edge. The view direction does not change.
    const float half_width = glm::distance(v.eye, v.at) * std::tan(fov * 0.5f * DEG) * aspect;
    const glm::vec3 right = glm::normalize(glm::vec3(m[0]));
    m[3] += glm::vec4(right * (NOTEBOOK_SHARE * half_width), 0.0f);
    return m;
}

void CharacterSelectStage::set_viewport(glm::vec2 size) {
    if (size.x <= 0.0f || size.y <= 0.0f || size == viewport_) return;
    viewport_ = size;
    fit_camera_();
    // In the creator, process works out the goal anew each frame, so there is nothing to update
    // here.
    if (!creating_) goal_ = select_view();
}

void CharacterSelectStage::fit_camera_() {
    if (camera_) camera_->lens.fov_degrees = fitted_fov(viewport_);
}

void CharacterSelectStage::set_camera_(const glm::mat4& m) {
    if (camera_) camera_->set_transform(m);
}

// ---- building

void CharacterSelectStage::enter_tree() {
    // Entering the tree a second time must not build a second clearing.
    if (built_) return;
    built_ = true;
    build_scenery_();

    draft_holder_ = make_child<Node3D>("Draft");
    draft_holder_->set_position(DRAFT_SPOT);
    auto* shadow = draft_holder_->make_child<MeshInstance3D>("Shadow");
    shadow->mesh = _shadow_mesh();
    shadow->set_position(glm::vec3(0.0f, 0.006f, 0.0f));
    shadow->cast_shadow = false;
    draft_shadow_ = shadow;
    draft_holder_->hide();

    camera_ = make_child<Camera3D>("Camera");
    camera_->lens.near = 0.1f;
    camera_->lens.far = 200.0f;
    camera_->make_current();
    // The lens is fitted before the goal is taken because framed reads its field of view. The
    // camera then starts on the goal without easing.
    fit_camera_();
    goal_ = select_view();
    set_camera_(goal_);
}

// ---- intro

void CharacterSelectStage::play_intro() {
    intro_left_ = INTRO_TIME;
    set_camera_(view_transform(SKY_VIEW));
}

void CharacterSelectStage::skip_intro() {
    // Skipping with no intro running does nothing, so intro_finished is not emitted a second time.
    if (!intro_running()) return;
    intro_left_ = 0.0;
    set_camera_(goal_);
    intro_finished.emit();
}

// ---- per frame

void CharacterSelectStage::process(double delta) {
    if (intro_running()) {
        // Clamping at 0 makes the last frame land exactly on the goal before the signal goes out,
        // however long that frame was. A selection made meanwhile changes goal_, and the blend
        // follows it.
        intro_left_ = std::max(0.0, intro_left_ - delta);
        const float t = smoothstep01(1.0f - static_cast<float>(intro_left_ / INTRO_TIME));
        set_camera_(blend(view_transform(SKY_VIEW), goal_, t));
        settle_bodies_(delta);
        if (intro_left_ <= 0.0) intro_finished.emit();
        return;
    }
    if (creating_) {
        const glm::mat4 body = view_transform(DRAFT_VIEW);
        // The face position follows the height measured by show_draft, so the close view suits
        // tall and short characters alike. Zoom 0 gives the full body and 1 this view.
        const glm::vec3 face(DRAFT_SPOT.x, draft_head_ - 0.1f, DRAFT_SPOT.z);
        const glm::vec3 eye = face + glm::vec3(0.0f, 0.04f, FACE_DISTANCE);
        const glm::mat4 close = looking_at(eye, eye + glm::vec3(0.0f, 0.0f, -1.0f));
        goal_ = blend(body, close, static_cast<float>(zoom_));
    } else {
        settle_bodies_(delta);
        gesture_(delta);
    }
    if (camera_) {
        // The exponential makes the easing independent of frame rate: two frames of half the
        // length leave the same remaining distance as one whole frame. With an ease of 5 and a
        // delta of 0.1, the camera covers about 39% of the way.
        const float k = 1.0f - std::exp(-CAMERA_EASE * static_cast<float>(delta));
        set_camera_(blend(camera_->transform(), goal_, k));
    }
}

// ---- selection and picking

void CharacterSelectStage::set_selected(int index) {
    selected_ = index >= 0 && index < 5 ? index : -1;
    goal_ = select_view();
    place_glow_();
    // A visible glow means that place_glow_ found a valid selection with a body, so the index and
    // the body can be used without another check.
    if (glow_ && glow_->visible()) {
        Spot& s = spots_[selected_];
        show_body_(s, true);
        react_(s.body, false);
    }
}

void CharacterSelectStage::place_glow_() {
    if (!glow_) return;
    const bool shown = !creating_ && selected_ >= 0 && spots_[selected_].body;
    glow_->set_visible(shown);
    if (!shown) return;
    const Spot& s = spots_[selected_];
    glow_->set_position(SPOTS[selected_].pos + glm::vec3(0.25f, s.head + 0.1f, 0.2f));
}

int CharacterSelectStage::slot_at(glm::vec2 point) const {
    if (!camera_) return -1;
    int best = -1;
    float best_distance = 0.0f;
    const glm::vec3 eye = camera_->global_position();
    for (int i = 0; i < 5; ++i) {
        const glm::vec3 anchor = spots_[i].node ? spots_[i].node->global_position() : SPOTS[i].pos;
        if (camera_->is_position_behind(anchor)) continue;
        const glm::vec2 feet = camera_->unproject_position(anchor, viewport_);
        const glm::vec2 top = camera_->unproject_position(anchor + glm::vec3(0.0f, spots_[i].head, 0.0f), viewport_);
        // The clickable box scales with the character's height on screen, but that height is at
        // least 24 pixels so distant seats can still be hit. With feet at y = 500 and head at 400,
        // it spans 40 pixels to each side and runs from 400 to 514.
        const float height = std::max(feet.y - top.y, 24.0f);
        if (point.x < feet.x - 0.4f * height || point.x > feet.x + 0.4f * height) continue;
        if (point.y < top.y || point.y > top.y + height + 14.0f) continue;
        const float d = glm::distance(eye, anchor);
        // Where boxes overlap, the seat nearest the camera wins, as it is the one drawn in front.
        if (best < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

glm::vec2 CharacterSelectStage::label_point(int index) const {
    if (!camera_ || index < 0 || index >= 5) return glm::vec2(0.0f);
    return camera_->unproject_position(spots_[index].sign_at + glm::vec3(0.0f, SIGN_HEIGHT, 0.0f), viewport_);
}

std::vector<int> CharacterSelectStage::slots_left_to_right() const {
    std::vector<int> order = {0, 1, 2, 3, 4};
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return SPOTS[a].pos.x < SPOTS[b].pos.x; });
    return order;
}

// ---- seats

bool CharacterSelectStage::has_body(int index) const { return index >= 0 && index < 5 && spots_[index].body; }

void CharacterSelectStage::show_slot(int index, const CharacterState* character) {
    if (index < 0 || index >= 5) return;
    Spot& s = spots_[index];
    if (s.body) {
        s.body->free_now();
        s.body = nullptr;
    }
    if (character) {
        const auto started = std::chrono::steady_clock::now();
        auto body = camp_body_(character->appearance, s.rest);
        body->set_position(glm::vec3(0.0f, s.seat, 0.0f));
        body->set_rotation(glm::vec3(0.0f, facing(index), 0.0f));
        s.body = s.node->add_child(std::move(body));
        if (auto* view = dynamic_cast<EquipmentView*>(s.body->find_child("EquipmentView"))) view->refresh(*character);
        // A character with a rest pose counts as 0.75 of its measured height. slot_at and the glow
        // both use this value.
        s.head = s.seat + _head_top(*s.body) * (s.rest.empty() ? 1.0f : 0.75f);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        log::info(strf("[menu] %s en la ranura %d (%d ms)", {character->name, index + 1, static_cast<long long>(ms.count())}));
        show_body_(s, !creating_);
    } else {
        if (s.shadow) s.shadow->hide();
        s.head = 0.8f;
    }
    if (s.empty) s.empty->set_visible(!s.body && !creating_);
    // Selecting again puts the glow at the new head height, or hides it if the seat is now empty.
    if (index == selected_) set_selected(index);
}

// ---- the creator

void CharacterSelectStage::set_creating(bool on) {
    // Set first, because place_glow_ below reads it to decide whether the glow may show.
    creating_ = on;
    zoom_ = 0.0;
    for (Spot& s : spots_) {
        if (s.body) show_body_(s, !on);
        if (s.empty) s.empty->set_visible(!s.body && !on);
    }
    place_glow_();
    if (draft_holder_) draft_holder_->set_visible(on);
    if (!on) {
        goal_ = select_view();
        if (draft_body_) {
            draft_body_->free_now();
            draft_body_ = nullptr;
        }
        draft_kind_ = "-";
    }
}

void CharacterSelectStage::show_draft(const CharacterState& character) {
    if (!draft_holder_) return;
    bool fresh = false;
    // The body is rebuilt only when the appearance changes. Other edits just refresh the
    // equipment, so the figure neither restarts nor repeats its greeting reaction.
    if (!draft_body_ || character.appearance != draft_kind_) {
        if (draft_body_) draft_body_->free_now();
        draft_body_ = draft_holder_->add_child(camp_body_(character.appearance, ""));
        draft_kind_ = character.appearance;
        fresh = true;
    }
    if (auto* view = dynamic_cast<EquipmentView*>(draft_body_->find_child("EquipmentView"))) view->refresh(character);
    draft_head_ = _head_top(*draft_body_) - 0.18f;
    if (fresh) react_(draft_body_, true);
}

void CharacterSelectStage::turn_draft(float radians) {
    if (draft_holder_) draft_holder_->rotate_y(radians);
}

void CharacterSelectStage::reset_draft_turn() {
    if (draft_holder_) draft_holder_->set_rotation(glm::vec3(0.0f));
}

// Clamped because process uses this as a blend factor, and a value outside 0 to 1 would carry the
// camera past either view.
void CharacterSelectStage::set_draft_zoom(double amount) { zoom_ = std::clamp(amount, 0.0, 1.0); }

}  // namespace virla
