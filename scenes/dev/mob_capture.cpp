/*
 * Stages mobs for captures on top of the combat capture: it can relight the scene by the clock,
 * frame the camera, and stand a row of mobs beside the player. _setup_scene() lets the base run
 * first, then reads the arguments. With "lineup", make_row_() fills row_ and center_, which the
 * framing, the shader overrides and the deferred pose_row_() use. _before_frame() can later jump
 * the clock to midnight or noon and relight.
 */
#include <cmath>

#include "art/art_registry.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skin.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/services/world_clock.h"
#include "scenes/dev/capture_scenes.h"

namespace virla::dev {

namespace {

constexpr float PI = 3.14159265f;

// The edges may come in falling order, as light_at() passes them: from -0.08 to -0.3, an x of
// -0.19 gives t = 0.5 and a result of 0.5. They must differ, or the division is by zero.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Color color_of(const glm::vec3& c) { return Color(c.x, c.y, c.z, 1.0f); }

// "#rrggbb" as a colour; none when malformed.
std::optional<Color> hex_color(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    // All six digits have to be consumed; a stray letter stops the parse early and the text is
    // refused.
    if (end != text.c_str() + 7) return std::nullopt;
    // "#ff8000" gives 255, 128 and 0, so about (1.0, 0.5, 0.0), with full alpha.
    return Color(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f);
}

}  // namespace

// The values are positional: light, ambient, fog and sky colours, then energy, ambient energy and
// shadow. blend() returns them in the same order, so a reordered field means changing both presets
// and blend().
const MobCapture::Preset MobCapture::PREVIEW_DAY = {
    {1.0f, 0.93f, 0.8f}, {0.58f, 0.66f, 0.92f}, {0.75f, 0.86f, 0.92f}, {0.27f, 0.53f, 0.92f}, 0.86f, 0.6f, 0.55f};
const MobCapture::Preset MobCapture::PREVIEW_NIGHT = {
    {0.5f, 0.62f, 1.0f}, {0.26f, 0.32f, 0.54f}, {0.07f, 0.1f, 0.2f}, {0.02f, 0.05f, 0.14f}, 0.35f, 0.6f, 0.35f};

// Offsets centred on zero: three with a gap of 2.4 give -2.4, 0 and 2.4, two give -1.2 and 1.2. A
// count of zero gives an empty list.
std::vector<float> MobCapture::row_offsets(int n, float gap) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) out.push_back((static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * gap);
    return out;
}

MobCapture::Light MobCapture::light_at(double time_of_day) {
    // Noon (0.5) is angle 0 with the sun high; midnight (0.0) is half a turn away, with the sun's
    // y near -0.89.
    const float angle = static_cast<float>((time_of_day - 0.5) * 2.0 * PI);
    Light l;
    l.sun = glm::normalize(glm::vec3(-std::sin(angle), std::cos(angle), 0.5f));
    // Stays 0 until the sun is a little under the horizon (y -0.08) and reaches 1 at -0.3, so the
    // day colours last past sunset.
    l.night = smoothstep(-0.08f, -0.3f, l.sun.y);
    // Once the sun is down the light comes from roughly the opposite side of the sky, so at
    // midnight it falls from high up.
    l.source = l.sun.y > 0.0f ? l.sun : glm::normalize(glm::vec3(0.9f * std::sin(angle) - 0.2f, -std::cos(angle), 0.6f));
    const float low = std::sin(glm::radians(14.0f));
    // Keeps the light at least 14 degrees above the horizon. Its height is raised to about 0.242
    // and the horizontal part rescaled to about 0.970, which keeps the bearing and the unit
    // length. A source with no horizontal part takes +X, avoiding a division by zero.
    if (l.source.y < low) {
        const glm::vec2 flat = glm::vec2(l.source.x, l.source.z);
        const float len = glm::length(flat);
        const float keep = std::sqrt(1.0f - low * low);
        const glm::vec2 f = len > 1e-5f ? flat / len * keep : glm::vec2(keep, 0.0f);
        l.source = glm::vec3(f.x, low, f.y);
    }
    return l;
}

// Linear mix of the two presets: 0 gives the day one, 1 the night one.
MobCapture::Preset MobCapture::blend(float night) {
    const Preset& d = PREVIEW_DAY;
    const Preset& n = PREVIEW_NIGHT;
    auto mix3 = [night](const glm::vec3& a, const glm::vec3& b) { return a * (1.0f - night) + b * night; };
    auto mix1 = [night](float a, float b) { return a * (1.0f - night) + b * night; };
    return {mix3(d.light, n.light), mix3(d.ambient, n.ambient), mix3(d.fog, n.fog),     mix3(d.sky, n.sky),
            mix1(d.energy, n.energy), mix1(d.ambient_energy, n.ambient_energy), mix1(d.shadow, n.shadow)};
}

void MobCapture::preview_light_() {
    Node* scene = _scene ? _scene : this;
    auto* sun = dynamic_cast<DirectionalLight3D*>(scene->find_child("Sun", true));
    auto* env = dynamic_cast<WorldEnvironment*>(scene->find_child("WorldEnvironment", true));
    // Needs both nodes, and changes nothing when either is absent.
    if (!sun || !env) return;
    // Without a clock the preview is lit as at noon.
    const double t = WorldClock::instance ? WorldClock::instance->time_of_day : 0.5;
    const Light l = light_at(t);
    const Preset p = blend(l.night);
    sun->color = color_of(p.light);
    sun->energy = p.energy;
    sun->shadow_opacity = p.shadow;
    // The source vector points from the scene to the light, so the light has to look the opposite
    // way.
    sun->look_at(sun->global_position() - l.source);
    Environment& e = *env->environment;
    e.ambient_color = color_of(p.ambient);
    e.ambient_energy = p.ambient_energy;
    e.fog_color = color_of(p.fog);
    e.sky_top = color_of(p.sky);
    // The horizon lies three tenths of the way from fog to sky: by day its red is 0.75 - 0.48 *
    // 0.3, about 0.61.
    e.sky_horizon = color_of(p.fog + (p.sky - p.fog) * 0.3f);
    e.sky_ground = color_of(p.fog * 0.5f);
}

// Reads "cam" as distance, height and yaw in degrees, then an optional look height and field of
// view. Yaw 0 stands on the +Z side of the centre and 90 on the +X side: "4,1.5,90" puts the eye
// at the centre plus (4, 1.5, 0).
void MobCapture::frame_camera_(const glm::vec3& center) {
    auto v = numbers("cam");
    if (!v || v->size() < 3) {
        if (v) log::error(strf("[capture] 'cam' tiene que ser distancia,altura,giro: '%s'", {text("cam")}));
        return;
    }
    const float d = static_cast<float>((*v)[0]), h = static_cast<float>((*v)[1]);
    const float yaw = glm::radians(static_cast<float>((*v)[2]));
    const float look = v->size() > 3 ? static_cast<float>((*v)[3]) : 0.55f;
    const float fov = v->size() > 4 ? static_cast<float>((*v)[4]) : 40.0f;
    place_camera(center + glm::vec3(std::sin(yaw) * d, h, std::cos(yaw) * d), center + glm::vec3(0.0f, look, 0.0f), fov);
}

void MobCapture::_setup_scene() {
    // First, because the steps below adjust the player, the mobs and the spawners already in
    // place.
    CombatCapture::_setup_scene();
    if (has("light")) preview_light_();
    if (has("solo") && tree())
        for (Node* s : tree()->nodes_in_group(MobSpawner::GROUP)) s->queue_free();
    Player* p = player();
    // Without a row, the camera centres halfway between the player and the first spawned mob. With
    // one, framing waits until make_row_() has set center_.
    if (has("cam") && !has("lineup") && p && !spawned_.empty() && spawned_.front())
        frame_camera_((p->global_position() + spawned_.front()->global_position()) * 0.5f);
    if (text("silhouette", "1") == "0" && p)
        if (auto* s = dynamic_cast<Node3D*>(p->find_child("Silhouette", true))) s->hide();
    // The rest applies only to a row, and make_row_() relies on this check for its player.
    if (!p || !has("lineup")) return;
    make_row_();
    if (has("cam")) {
        if (!has("show_player")) p->hide();
        frame_camera_(center_);
    }
    // Posing is deferred and reads row_ when it runs, by which time the whole row has been added.
    call_deferred([this] { pose_row_(); });
    if (auto width = number("outline"); width && tree())
        if (auto shader = Shader::load(OUTLINE_SHADER); shader && shader->error().empty())
            for (Node* n : tree()->nodes_in_group("mobs"))
                if (auto* m = dynamic_cast<Mob*>(n); m && m->body) {
                    // The body material is the species' own: every mob of it gets the pass.
                    auto pass = ShaderMaterial::make(shader);
                    // An existing body material gets the outline as its next pass; a body without
                    // one gets it as an overlay. This covers the whole "mobs" group, not just the
                    // row.
                    pass->set_param("width", *width);
                    if (MaterialPtr body = m->body->active_material(0))
                        body->next_pass = pass;
                    else
                        m->body->material_overlay = pass;
                }
    if (auto glow = number("glow"); glow && tree())
        for (Node* n : tree()->nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) m->set_night_glow(static_cast<float>(*glow));
    // Pairs look like "name:value;name:value", split at the first colon. A value starting with #
    // is set as a colour vector, anything else as a number. Only mobs in the row are touched, and
    // those whose body has no shader material are skipped.
    for (const std::string& pair : split(text("shader"), ';')) {
        const size_t colon = pair.find(':');
        if (colon == std::string::npos) {
            log::error(strf("[capture] 'shader': entrada inválida '%s'", {pair}));
            continue;
        }
        const std::string name = pair.substr(0, colon), value = pair.substr(colon + 1);
        for (Mob* m : row_) {
            MaterialPtr body = m && m->body ? m->body->active_material(0) : nullptr;
            auto* sm = dynamic_cast<ShaderMaterial*>(body.get());
            if (!sm) continue;
            if (value.rfind('#', 0) == 0) {
                if (auto c = hex_color(value)) sm->set_param(name, glm::vec4(c->r, c->g, c->b, c->a));
                else log::error(strf("[capture] 'shader': color inválido '%s'", {value}));
            } else if (auto num = parse_number(value)) {
                sm->set_param(name, *num);
            } else {
                log::error(strf("[capture] 'shader': número inválido '%s'", {value}));
            }
        }
    }
}

void MobCapture::make_row_() {
    Player* p = player();
    Node* scene = _scene ? _scene : this;
    const float gap = static_cast<float>(number_or("gap", 2.4));
    const float along = glm::radians(static_cast<float>(number_or("along", 90.0)));
    // The default of 90 degrees lays the row along X; 0 would lay it along Z.
    const glm::vec3 dir{std::sin(along), 0.0f, std::cos(along)};
    glm::vec2 at{0.0f, -3.0f};
    if (auto v = numbers("lineup_at"); v && v->size() == 2) at = {static_cast<float>((*v)[0]), static_cast<float>((*v)[1])};
    // The row is centred 3 units toward -Z from the player unless "lineup_at" gives exactly two
    // numbers, x and z.
    center_ = p->global_position() + glm::vec3(at.x, 0.0f, at.y);
    const int level = static_cast<int>(number_or("mob_level", 0.0));
    const float turn = glm::radians(static_cast<float>(number_or("turn", 0.0)));
    const std::vector<std::string> ids = split(text("lineup"), ',');
    const std::vector<float> offsets = row_offsets(static_cast<int>(ids.size()), gap);
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string id = ids[i], rank;
        if (const size_t colon = id.find(':'); colon != std::string::npos) {
            rank = id.substr(colon + 1);
            id = id.substr(0, colon);
        }
        std::unique_ptr<Mob> mob = make_mob(id, rank, level);
        // An id that yields no mob leaves its place empty: the offsets were computed for the full
        // list, so the others don't close up.
        if (!mob) continue;
        mob->set_position(center_ + dir * offsets[i]);
        mob->set_rotation({0.0f, turn, 0.0f});
        Mob* placed = scene->add_child(std::move(mob));
        // With physics processing off, the mob keeps the place and turn given here.
        placed->set_physics_process(false);
        row_.push_back(placed);
    }
}

void MobCapture::pose_row_() {
    const std::string role = text("anim", "idle");
    auto at = number("anim_at");
    for (Mob* m : row_) {
        if (!m || !m->clip_player()) continue;
        // The role is looked up in each mob's own table, so one row can mix species whose clips
        // have different names. A mob without that role is left as it was.
        auto it = m->anims.find(role);
        if (it == m->anims.end()) continue;
        ClipPlayer* cp = m->clip_player();
        if (!cp->play(it->second)) continue;
        if (at) {
            // "anim_at" is a fraction of the clip, clamped to 0..1: 0.5 of a 1.2 second clip seeks
            // to 0.6. Pausing then holds that frame; without the argument the clip keeps playing.
            cp->seek(std::clamp(*at, 0.0, 1.0) * cp->length(), true);
            cp->pause();
        }
    }
}

void MobCapture::_before_frame(double) {
    const bool night = due("night_at"), day = due("day_at");
    if ((night || day) && WorldClock::instance) {
        // Night wins when both are due. The clock must change before the relight, which reads the
        // time from it.
        WorldClock::instance->time_of_day = night ? 0.0 : 0.5;
        if (has("light")) preview_light_();
    }
}

std::unique_ptr<Node> make_mob_capture(CaptureBase::Args args) { return std::make_unique<MobCapture>(std::move(args)); }

}  // namespace virla::dev
