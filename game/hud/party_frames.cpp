/*
 * Shows a row with a portrait, a name and two bars for each teammate present in the world.
 * process() calls refresh() on a timer to match the rows with the list from the mates callback,
 * then updates names and bars every frame and retakes each portrait on a countdown of its own.
 * frames_ is keyed by user id and holds plain pointers to controls that the node tree owns, so an
 * entry must go together with its box.
 */
#include "game/hud/party_frames.h"

#include <algorithm>
#include <cmath>

#include "core/util/format.h"
#include "engine/anim/skeleton.h"
#include "engine/render/camera_math.h"
#include "engine/render/nodes.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/label.h"
#include "game/character/character_model.h"
#include "game/hud/player_frame.h"
#include "game/net/remote_player.h"
#include "game/services/online.h"
#include "game/style/hud_kit.h"
#include "game/style/hud_style.h"
#include "game/style/portrait_frame.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// Searches depth first, the node itself before its children, and returns null when there is no
// skeleton below it.
Skeleton3D* first_skeleton(Node* n) {
    if (!n) return nullptr;
    if (auto* s = dynamic_cast<Skeleton3D*>(n)) return s;
    for (const auto& c : n->children())
        if (Skeleton3D* s = first_skeleton(c.get())) return s;
    return nullptr;
}

// Leaves out players who are about to be deleted, aren't in the tree or don't belong to the team.
// Without a team the list is empty, which makes refresh() remove every row. The order of Online's
// remotes decides the order of the rows.
std::vector<RemotePlayer*> online_mates() {
    std::vector<RemotePlayer*> out;
    Online& o = Online::get();
    const Team* team = o.team();
    if (!team) return out;
    for (const auto& [id, ref] : o.remotes) {
        auto* r = dynamic_cast<RemotePlayer*>(ref.get());
        if (r && !r->is_queued_for_deletion() && r->is_inside_tree() && team->has(id)) out.push_back(r);
    }
    return out;
}

// Returns the coloured fill, not the backing: process() changes the width of the fill while the
// dark backing stays at full width.
Control* bar(Control* parent, const char* name, const Color& color, float y) {
    auto* back = parent->make_child<ColorRect>(std::string(name) + "Back", Color(0.08f, 0.06f, 0.05f, 0.85f));
    back->set_position(glm::vec2(PartyFrames::PORTRAIT + 4.0f, y));
    back->set_size(glm::vec2(PartyFrames::BAR_WIDTH, 8.0f));
    back->set_mouse_filter(MouseFilter::IGNORE);
    auto* fill = back->make_child<ColorRect>(name, color);
    fill->set_size(glm::vec2(PartyFrames::BAR_WIDTH, 8.0f));
    fill->set_mouse_filter(MouseFilter::IGNORE);
    return fill;
}

}  // namespace

PartyFrames::PartyFrames() : Control("PartyFrames") {
    set_mouse_filter(MouseFilter::IGNORE);
    set_position(glm::vec2(14.0f, 96.0f));
    // The source of the list is a callback, so another one can take its place; refresh() treats an
    // unset one as an empty list.
    mates = online_mates;
}

// The row number isn't stored in a frame, so the order from top to bottom is read back from the
// box positions that refresh() set.
std::vector<std::string> PartyFrames::order() const {
    std::vector<std::pair<float, std::string>> rows;
    for (const auto& [id, f] : frames_) rows.emplace_back(f.box->position().y, id);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (const auto& [y, id] : rows) out.push_back(id);
    return out;
}

PartyFrames::Frame PartyFrames::make_frame_(RemotePlayer* mate) {
    Frame f;
    f.mate = mate;
    f.box = make_child<Control>("Mate-" + mate->user_id);
    f.box->set_mouse_filter(MouseFilter::IGNORE);
    f.box->set_size(glm::vec2(PORTRAIT + BAR_WIDTH + 10.0f, PORTRAIT));
    auto* plate = f.box->make_child<Control>("Plate");
    plate->set_mouse_filter(MouseFilter::IGNORE);
    // The plate begins 10 units inside the portrait's width, so the two overlap and no gap shows
    // between them.
    plate->set_position(glm::vec2(PORTRAIT - 10.0f, 4.0f));
    plate->set_size(glm::vec2(BAR_WIDTH + 20.0f, 46.0f));
    auto box = UiTheme::panel(UiTheme::darkened(UiTheme::WOOD_DARK, 0.15f), UiTheme::GOLD, 7.0f, 2.0f);
    plate->draw_callback = [box](Control& c, Canvas& canvas) { box->draw(canvas, Rect2(glm::vec2(0.0f), c.size())); };
    f.name = hud::add_label(f.box, "Name", HudStyle::SMALL, UiTheme::TITLE_TEXT);
    f.name->set_position(glm::vec2(PORTRAIT + 4.0f, 6.0f));
    f.hp = bar(f.box, "Hp", HP_COLOR, 26.0f);
    f.mp = bar(f.box, "Mp", MP_COLOR, 37.0f);
    f.view = f.box->make_child<SubViewport>("Photo");
    f.view->size = glm::ivec2(PHOTO_SIZE);
    f.view->transparent_background = true;
    // The main world through its own camera: the mate's avatar as it stands.
    f.view->own_world = false;
    // Automatic updates are off, so the world isn't rendered once more per mate every frame;
    // take_photo_() asks for single pictures.
    f.view->update = SubViewport::Update::DISABLED;
    f.camera = f.view->make_child<Camera3D>("PhotoCamera");
    f.camera->lens.fov_degrees = PlayerFrame::PHOTO_FOV;
    f.camera->lens.near = 0.05f;
    f.camera->lens.far = 3.0f;
    f.view->camera = f.camera;
    auto mat = CanvasMaterial::load(PortraitFrame::SHADER);
    if (mat) mat->set_param("photo", CanvasMaterial::Value(f.view->texture()));
    f.portrait = f.box->make_child<ShaderRect>("Portrait", mat);
    f.portrait->set_size(glm::vec2(PORTRAIT));
    f.portrait->set_mouse_filter(MouseFilter::IGNORE);
    return f;
}

// Old rows go before new ones are made. A mate who returns as a new node under the same id is a
// different pointer, so the old frame is dropped first and a fresh one is built for the new node.
void PartyFrames::refresh() {
    const std::vector<RemotePlayer*> now = mates ? mates() : std::vector<RemotePlayer*>{};
    for (auto it = frames_.begin(); it != frames_.end();) {
        RemotePlayer* r = it->second.mate.get();
        const bool keep = r && std::find(now.begin(), now.end(), r) != now.end();
        if (keep) {
            ++it;
            continue;
        }
        it->second.box->queue_free();
        it = frames_.erase(it);
    }
    int row = 0;
    for (RemotePlayer* r : now) {
        auto it = frames_.find(r->user_id);
        if (it == frames_.end()) it = frames_.emplace(r->user_id, make_frame_(r)).first;
        // Every row is placed again each time, so gaps close: when the first of three mates
        // leaves, the others move from rows 1 and 2 to rows 0 and 1.
        it->second.box->set_position(glm::vec2(0.0f, static_cast<float>(row) * ROW));
        ++row;
    }
}

void PartyFrames::take_photo_(Frame& f) {
    RemotePlayer* r = f.mate.get();
    CharacterModel* model = r ? r->model() : nullptr;
    Skeleton3D* s = model ? first_skeleton(model) : nullptr;
    const int head = s ? s->find_bone("Head") : -1;
    // Without a model, a skeleton or a bone called "Head" the previous picture stays, and the next
    // try comes after another PHOTO_EVERY.
    if (head < 0) return;
    const glm::vec3 aim = glm::vec3(s->bone_world_pose(head)[3]) + glm::vec3(0.0f, 0.12f, 0.0f);
    glm::vec3 fw = r->forward();
    fw.y = 0.0f;
    fw = glm::length(fw) > 1e-4f ? glm::normalize(fw) : glm::vec3(0.0f, 0.0f, 1.0f);
    const float a = glm::radians(PlayerFrame::PHOTO_TURN);
    // Turns the facing direction around the vertical axis by PHOTO_TURN, so the face is seen at an
    // angle: facing (0, 0, 1) gives (sin a, 0, cos a). The camera stands 1.05 away at the height
    // of the aim point, well within its far plane of 3.
    const glm::vec3 dir(fw.x * std::cos(a) + fw.z * std::sin(a), 0.0f, -fw.x * std::sin(a) + fw.z * std::cos(a));
    f.camera->set_transform(looking_at(aim + dir * 1.05f, aim));
    f.view->request_draw();
    ++f.photos;
}

void PartyFrames::process(double delta) {
    refresh_left_ -= delta;
    if (refresh_left_ <= 0.0) {
        refresh_left_ = REFRESH;
        refresh();
    }
    for (auto& [id, f] : frames_) {
        RemotePlayer* r = f.mate.get();
        // A mate can disappear between two refreshes; the row then keeps its last values until
        // refresh() removes it.
        if (!r) continue;
        f.name->set_text(strf("%s · %d", {r->display_name, r->level}));
        // The maximum counts as at least 1, which avoids a division by zero, and the clamp keeps
        // the fill inside its backing: 30 of 120 gives 0.25, and 150 of 120 gives 1.
        const float hp = std::clamp(static_cast<float>(r->hp) / static_cast<float>(std::max<int64_t>(1, r->hp_max)), 0.0f, 1.0f);
        const float mp = std::clamp(static_cast<float>(r->mp) / static_cast<float>(std::max<int64_t>(1, r->mp_max)), 0.0f, 1.0f);
        f.hp->set_size(glm::vec2(BAR_WIDTH * hp, 8.0f));
        f.mp->set_size(glm::vec2(BAR_WIDTH * mp, 8.0f));
        f.photo_left -= delta;
        if (f.photo_left <= 0.0) {
            f.photo_left = PHOTO_EVERY;
            take_photo_(f);
        }
    }
}

}  // namespace virla
