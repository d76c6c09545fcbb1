/*
 * Animates the world's figures: characters that idle, do chores and greet a nearby player, an
 * archer whose chore looses arrows at a target, and a simple figure that loops one clip. For a
 * character, each frame measures the distance to the player, decides whether it is talking, turns
 * the model, counts down to the next chore and finally fades the greeting bubble. Clip changes
 * pass through the clip_changed and chore_started hooks, which the archer uses to time its arrow.
 * All characters share one static speaker, so at most one bubble is fading in at a time.
 */
#include "game/world/npc_character.h"

#include <cmath>
#include <limits>

#include "art/art_registry.h"
#include "engine/anim/clip_player.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/anim/skeleton.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"
#include "game/character/skeleton_modifiers.h"
#include "game/player/player_projectile.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"
#include "game/services/ground_math.h"

namespace virla {

// A plain, non-owning pointer; both exit_tree and the destructor clear it so it cannot outlive the
// character it points to.
NpcCharacter* NpcCharacter::speaker = nullptr;

namespace {

// Strips the folders and the last extension: "anim/wave.glb" gives "wave", and "a.b.glb" gives
// "a.b".
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = b.find_last_of('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

}  // namespace

NpcCharacter::NpcCharacter(std::string name) : Node3D(std::move(name)) {}

NpcCharacter::~NpcCharacter() {
    if (speaker == this) speaker = nullptr;
}

double NpcCharacter::random_range_(double lo, double hi) {
    // An empty or reversed range returns lo without using a draw, since the standard distribution
    // requires lo <= hi.
    return lo >= hi ? lo : std::uniform_real_distribution<double>(lo, hi)(rng_);
}

Node3D* NpcCharacter::model() const { return dynamic_cast<Node3D*>(find_child("Model")); }

// Entering the tree restarts the random sequence, so equal seeds give equal choices, also after
// leaving and coming back.
void NpcCharacter::enter_tree() { rng_.seed(seed); }

void NpcCharacter::exit_tree() {
    // A character outside the tree stops updating talking_ and distance_, so as speaker it could
    // hold the role with stale values and keep others silent.
    if (speaker == this) speaker = nullptr;
}

std::string NpcCharacter::library_name(const ClipLibraryPtr& library) const {
    auto it = names_.find(library.get());
    return it == names_.end() ? std::string() : it->second;
}

// Gives each library one name in the clip player and remembers it by pointer, so repeated calls
// are cheap. Different libraries with the same base name get suffixes: "wave", then "wave_1", then
// "wave_2". A library the player already holds under the tried name is reused. Returns an empty
// string for a null library or before ready has made the clip player.
std::string NpcCharacter::register_(const ClipLibraryPtr& library) {
    if (!library || !anim_) return "";
    if (auto it = names_.find(library.get()); it != names_.end()) return it->second;
    const std::string base = library->name.empty() ? std::string("clips") : base_name(library->name);
    std::string name = base;
    for (int i = 1; anim_->has_library(name); ++i) {
        if (anim_->library(name) == library) break;
        name = base + "_" + std::to_string(i);
    }
    if (!anim_->has_library(name)) anim_->add_library(name, library);
    names_[library.get()] = name;
    return name;
}

void NpcCharacter::ready() {
    Node* parent = model() ? static_cast<Node*>(model()) : this;
    // Must come before the register_ calls, which do nothing without a clip player; the idle is
    // registered next because play_idle_ builds the clip name from idle_name_.
    anim_ = parent->make_child<ClipPlayer>("NpcAnim");
    anim_->default_blend = BLEND;
    anim_->finished.connect(this, [this](const std::string& clip) { on_finished_(clip); });
    idle_name_ = register_(idle);
    for (const auto& c : chores) register_(c);
    if (celebration) register_(celebration);
    for (std::string_view path : GREET_GESTURES)
        if (ClipLibraryPtr g = art::ArtRegistry::clips(std::string(path))) {
            // Gestures that the registry does not supply are left out, so gestures_ may be empty
            // and a greeting then shows without a gesture.
            register_(g);
            gestures_.push_back(g);
        }
    // Starting at a random point keeps characters with the same idle but different seeds from
    // moving in step.
    play_idle_(true);
    restart_countdown_();
    // The yaw the model turns back to when nobody is being talked to.
    if (Node3D* m = model()) rest_yaw_ = m->rotation().y;
    if (!greeting.empty()) build_bubble_();
}

// A parchment panel with the portrait beside the name and the greeting, drawn over the
// world at the anchor above the head; it never takes the mouse.
void NpcCharacter::build_bubble_() {
    bubble_layer_ = add_child(std::make_unique<CanvasLayer>("Burbuja", BUBBLE_LAYER));
    auto* screen = bubble_layer_->make_child<Control>("Pantalla");
    screen->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    screen->set_mouse_filter(MouseFilter::IGNORE);
    bubble_screen_ = screen;
    auto* panel = screen->make_child<PanelContainer>("Globo");
    auto style = UiTheme::panel(UiTheme::PARCHMENT, UiTheme::WOOD, 12.0f, 2.0f);
    style->set_content_margin_all(8.0f);
    panel->add_theme_stylebox_override("panel", style);
    panel->set_mouse_filter(MouseFilter::IGNORE);
    auto* row = panel->make_child<HBoxContainer>("Fila");
    row->set_separation(8);
    row->set_mouse_filter(MouseFilter::IGNORE);
    if (portrait) {
        auto* pic = row->make_child<TextureRect>("Retrato", portrait);
        pic->set_expand(true);
        pic->set_stretch(TextureRect::Stretch::KEEP_ASPECT_COVERED);
        pic->set_custom_minimum_size({52.0f, 52.0f});
        pic->set_size_flags_vertical(SIZE_SHRINK_BEGIN);
        pic->set_mouse_filter(MouseFilter::IGNORE);
    }
    auto* column = row->make_child<VBoxContainer>("Textos");
    column->set_mouse_filter(MouseFilter::IGNORE);
    if (!display_name.empty()) {
        auto* name = column->make_child<Label>("Nombre", I18n::t(display_name));
        name->set_font_size(13);
        name->set_font_color(UiTheme::TEXT_GOLD);
        name->set_mouse_filter(MouseFilter::IGNORE);
    }
    auto* text = column->make_child<Label>("Saludo", I18n::t(greeting));
    text->set_font_size(15);
    text->set_font_color(UiTheme::INK);
    text->set_mouse_filter(MouseFilter::IGNORE);
    // As wide as its widest line plus 2 pixels, wrapping beyond BUBBLE_WIDTH.
    const float wide = std::min(text->text_width() + 2.0f, BUBBLE_WIDTH);
    // Wrapping is turned on after the text has been measured, and the measured width becomes the
    // minimum so that short greetings stay on one line.
    text->set_autowrap(true);
    text->set_custom_minimum_size({wide, 0.0f});
    bubble_ = panel;
    bubble_label_ = text;
    // Stays hidden until update_bubble_ has an opacity above 0 and a position for it.
    panel->set_visible(false);
}

void NpcCharacter::play_idle_(bool from_random_point) {
    if (!anim_ || !idle) return;
    const std::string first = idle->first_name();
    if (first.empty()) return;
    anim_->play(idle_name_ + "/" + first, BLEND, speed);
    if (from_random_point) anim_->seek(random_range_(0.0, anim_->length()));
    // Tells subclasses that whatever played before is over; the archer drops a pending arrow here.
    clip_changed();
}

bool NpcCharacter::is_idle() const {
    return anim_ && idle && anim_->current() == idle_name_ + "/" + idle->first_name();
}

// Registers the library if needed, so it also accepts one that ready did not see; a library
// without clips leaves the current clip playing.
void NpcCharacter::play_library(const ClipLibraryPtr& library) {
    const std::string name = register_(library);
    if (name.empty() || library->first_name().empty()) return;
    anim_->play(name + "/" + library->first_name(), BLEND, speed);
    clip_changed();
}

void NpcCharacter::play_chore() {
    if (chores.empty()) return;
    // The draw is cut down to an index: with 3 chores it lies between 0 and just under 3, giving
    // 0, 1 or 2. The small subtraction keeps it from reaching the size.
    const auto& lib = chores[static_cast<size_t>(random_range_(0.0, static_cast<double>(chores.size()) - 1e-9))];
    play_library(lib);
    // Must follow play_library, whose clip_changed call clears the archer's release timer that
    // this hook then sets.
    chore_started(lib);
}

void NpcCharacter::celebrate() {
    if (celebration)
        play_library(celebration);
    else
        play_chore();
}

void NpcCharacter::restart_countdown_() { countdown_ = random_range_(chore_pause.x, chore_pause.y); }

void NpcCharacter::on_finished_(const std::string& clip) {
    // The end of the idle itself is ignored; any other clip that ends leads back to the idle and a
    // fresh pause.
    if (idle && clip == idle_name_ + "/" + idle->first_name()) return;
    play_idle_(false);
    restart_countdown_();
}

void NpcCharacter::process(double delta) {
    // The player is looked up only while none is held, so one that appears later is still found.
    if (!player_.get() && tree())
        for (Node* n : tree()->nodes_in_group("player"))
            if (n->is_3d()) {
                player_ = static_cast<Node3D*>(n);
                break;
            }
    Node3D* player = player_.get();
    // Without a player the distance is infinite, which fails every nearness test below.
    distance_ = player ? ground::distance(player->global_position(), global_position())
                       : std::numeric_limits<float>::infinity();
    // The extra 0.5 while talking stops flicker at the edge: with a radius of 3 the talk begins
    // below 3 and ends at 3.5.
    const bool near = distance_ < talk_radius + (talking_ ? 0.5f : 0.0f);
    if (near != talking_) {
        talking_ = near;
        if (near) {
            if (!greeting.empty()) {
                if (!gestures_.empty())
                    play_library(gestures_[static_cast<size_t>(
                        random_range_(0.0, static_cast<double>(gestures_.size()) - 1e-9))]);
            } else if (!is_idle()) {
                // A character without a greeting breaks off its chore when the player comes near.
                play_idle_(false);
            }
        }
        // Runs on arriving and on leaving, so a chore does not start the moment the player walks
        // away.
        restart_countdown_();
    }
    if (!greeting.empty() && talking_) {
        // The role is taken when it is free, when its holder has stopped talking, or when this
        // character is strictly nearer: one at 1.8 replaces one at 2.0, while a tie changes
        // nothing.
        if (!speaker || !speaker->talking_ || (speaker != this && distance_ < speaker->distance_)) speaker = this;
    }
    if (Node3D* m = model()) {
        float want = rest_yaw_;
        if (talking_ && player) {
            const glm::vec3 off = player->global_position() - global_position();
            // The model's yaw is relative to this node, so the node's own yaw is subtracted: a
            // player straight along +x is at 90 degrees, and a node turned by 30 needs the model
            // at 60. The values here are in radians.
            want = std::atan2(off.x, off.z) - rotation().y;
        }
        const float cur = m->rotation().y;
        m->set_rotation({m->rotation().x, ground::turn_yaw(cur, want, TURN_SPEED, delta), m->rotation().z});
    }
    // The pause runs down only during the idle and away from the player, so a chore or gesture in
    // progress is not cut short by the next chore.
    if (!talking_ && !chores.empty() && is_idle()) {
        countdown_ -= delta;
        if (countdown_ <= 0.0) play_chore();
    }
    update_bubble_(delta);
}

void NpcCharacter::update_bubble_(double delta) {
    if (greeting.empty()) {
        opacity_ = 0.0f;
        bubble_shown_ = false;
        return;
    }
    const float goal = speaker == this && talking_ ? 1.0f : 0.0f;
    // The fade is linear and stops exactly at the goal: if FADE_TIME were 0.2, a frame of 0.05
    // would change the opacity by 0.25. A former speaker fades out while the new one fades in.
    const float step = static_cast<float>(delta / FADE_TIME);
    opacity_ = goal > opacity_ ? std::min(goal, opacity_ + step) : std::max(goal, opacity_ - step);
    Camera3D* cam = camera_.of(this);
    const glm::vec3 anchor = global_position() + glm::vec3(0.0f, bubble_height, 0.0f);
    // An anchor behind the camera must be rejected, because projecting it would still give a point
    // on the screen.
    bubble_shown_ = opacity_ > 0.0f && cam && !cam->is_position_behind(anchor);
    if (!bubble_) return;
    bubble_->set_visible(bubble_shown_);
    // bubble_shown_ is false without a camera, so cam is not null past this point.
    if (!bubble_shown_) return;
    bubble_->set_opacity(opacity_);
    // Centred above the head, kept inside the view, on whole pixels.
    const glm::vec2 view = bubble_screen_->size();
    const glm::vec2 size = bubble_->combined_minimum_size();
    glm::vec2 at = cam->unproject_position(anchor, view) - glm::vec2(size.x * 0.5f, size.y);
    // With a view 800 wide and a bubble 200 wide, a left edge at 700 moves to 600. The inner
    // maximum keeps the upper limit from going below 0 when the bubble is larger than the view,
    // which then sits at the top left.
    at = glm::clamp(at, glm::vec2(0.0f), glm::max(view - size, glm::vec2(0.0f)));
    bubble_->set_position(glm::round(at));
    bubble_->set_size(size);
}

// --- Archer ---

void NpcArcher::ready() {
    if (has_target()) {
        // Its idle the bow idle, its one chore the shot: the draw joined to the recoil, in place.
        if (ClipLibraryPtr bow_idle = CharacterModel::ANIM_LIBRARIES.get("bow_idle"); bow_idle && !bow_idle->first_name().empty())
            idle = bow_idle;
        // The pointer is kept so that chore_started can tell the shot from any other library.
        shot_ = CharacterModel::_in_place(CharacterModel::bow_shot_library());
        chores = {shot_};
        // The arrow leaves when the string is let go: at the end of the draw.
        double draw = 0.0;
        if (ClipLibraryPtr d = CharacterModel::ANIM_LIBRARIES.get("bow_draw"))
            if (ClipPtr c = d->get(d->first_name())) draw = c->length;
        // The shot skips the first BOW_DRAW_FROM seconds of the draw, so they are taken off: a
        // draw of 1.2 starting from 0.3 releases at 0.9. Without a draw clip the result is held at
        // 0 or above.
        release_at_ = std::max(0.0, draw - static_cast<double>(CharacterModel::BOW_DRAW_FROM));
        hold_bow_();
    }
    // Runs last because the base registers and starts the idle and chores chosen above.
    NpcCharacter::ready();
}

// The bow in the left hand, as a kitten holds it.
void NpcArcher::hold_bow_() {
    // A missing scene, model, skeleton or bone just leaves the archer without a visible bow; shoot
    // then starts its arrows 1 above the archer's origin.
    if (bow_scene.empty()) return;
    Node3D* m = model();
    auto* skeleton = m ? dynamic_cast<Skeleton3D*>(m->find_child(BOW_SKELETON, true)) : nullptr;
    if (!skeleton || skeleton->find_bone(BOW_BONE) < 0) return;
    std::unique_ptr<Node3D> bow = art::ArtRegistry::instantiate(bow_scene);
    if (!bow) return;
    auto* hand = skeleton->add_child(std::make_unique<BoneAttachment3D>(BOW_BONE, "ManoArco"));
    // The holder carries the grip's rotation, offset and scale, leaving the bow scene's own
    // transform as it was made.
    auto* holder = hand->make_child<Node3D>("Arco");
    holder->set_quaternion(euler_yxz_degrees(BOW_GRIP_ROTATION));
    holder->set_position(BOW_GRIP_OFFSET);
    holder->set_scale(glm::vec3(bow_scale));
    holder->add_child(std::move(bow));
    bow_holder_ = holder;
}

// Arrows in flight have a negative stuck_for and are not counted, nor are those whose node is
// gone.
int NpcArcher::stuck_count() const {
    int n = 0;
    for (const auto& a : arrows_)
        if (a.node.get() && a.stuck_for >= 0.0) ++n;
    return n;
}

void NpcArcher::chore_started(const ClipLibraryPtr& library) {
    if (!has_target() || !library || library != shot_) return;
    // The release time is in clip seconds, so playback speed scales it: 0.9 at speed 1.5 becomes
    // 0.6. The lower limit of 0.01 prevents a division by zero.
    release_left_ = release_at_ / std::max(0.01, speed);
}

// A negative value means no arrow is pending, so a shot interrupted by a greeting gesture before
// the release looses nothing.
void NpcArcher::clip_changed() { release_left_ = -1.0; }

Node3D* NpcArcher::shoot() {
    if (!has_target() || !parent()) return nullptr;
    // The sideways direction across the target's face; target_normal must not be vertical, since
    // the cross product would then have no length to normalize.
    const glm::vec3 side = glm::normalize(glm::cross(target_normal, glm::vec3(0.0f, 1.0f, 0.0f)));
    const glm::vec3 aim = target_spot + side * static_cast<float>(random_range_(-SPREAD, SPREAD)) +
                          glm::vec3(0.0f, static_cast<float>(random_range_(-SPREAD, SPREAD)), 0.0f) +
                          target_normal * 0.13f;
    int stuck = stuck_count();
    // Removes from the oldest end until the stuck arrows are below MAX_STUCK, making room for the
    // new one; an arrow still flying at that end goes too but does not lower the count.
    while (stuck >= MAX_STUCK && !arrows_.empty()) {
        if (Node3D* old = arrows_.front().node.get()) {
            if (arrows_.front().stuck_for >= 0.0) --stuck;
            old->queue_free();
        }
        arrows_.pop_front();
    }
    auto arrow = std::make_unique<MeshInstance3D>("Arrow");
    arrow->mesh = PlayerProjectile::arrow_mesh();
    arrow->cast_shadow = false;
    arrow->set_as_top_level(true);
    MeshInstance3D* raw = add_child(std::move(arrow));
    Node3D* bow = bow_holder_.get();
    const glm::vec3 from = bow ? bow->global_position() : global_position() + glm::vec3(0.0f, 1.0f, 0.0f);
    raw->set_global_position(from);
    // An arrow that starts at its aim has no direction to face, so turning it is skipped.
    if (glm::distance(aim, from) > 1e-3f) raw->look_at(aim);
    // The -1 marks the arrow as in flight; process changes it to 0 on landing.
    arrows_.push_back({raw, aim, -1.0});
    return raw;
}

void NpcArcher::process(double delta) {
    // Runs first, so a shot begun in this frame already has its release timer running below.
    NpcCharacter::process(delta);
    if (release_left_ >= 0.0) {
        release_left_ -= delta;
        // The timer is now negative, so the arrow leaves once per shot.
        if (release_left_ < 0.0) shoot();
    }
    for (auto& a : arrows_) {
        Node3D* n = a.node.get();
        if (!n) continue;
        if (a.stuck_for < 0.0) {
            const glm::vec3 p = n->global_position();
            const glm::vec3 to = a.to - p;
            const float step = ARROW_SPEED * static_cast<float>(delta);
            // Snapping to the aim when the rest is no longer than one step prevents overshooting,
            // and also keeps a zero vector out of the normalize below.
            if (glm::length(to) <= step) {
                n->set_global_position(a.to);
                a.stuck_for = 0.0;
            } else {
                n->set_global_position(p + glm::normalize(to) * step);
            }
        } else {
            // From landing on, stuck_for counts the seconds until removal. Entries are taken off
            // the list only at the front, so one freed further back stays and is skipped by the
            // null check above.
            a.stuck_for += delta;
            if (a.stuck_for >= STUCK_TIME) n->queue_free();
        }
    }
    while (!arrows_.empty() && !arrows_.front().node.get()) arrows_.pop_front();
}

// --- Looping figure ---

void Npc::ready() {
    // Searches level by level, starting with this node, so the clip player closest to the root is
    // the one used.
    std::vector<Node*> stack{this};
    ClipPlayer* player = nullptr;
    while (!stack.empty() && !player) {
        Node* n = stack.front();
        stack.erase(stack.begin());
        player = dynamic_cast<ClipPlayer*>(n);
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    if (!player) return;
    ClipPtr clip = player->find_clip(animation);
    if (!clip) return;
    clip->loop = true;
    player->play(animation);
    // A local generator makes the starting point depend on the seed alone; the tiny minimum keeps
    // the range above zero for a clip without length.
    std::mt19937 rng(seed);
    player->seek(std::uniform_real_distribution<double>(0.0, std::max(1e-6, static_cast<double>(clip->length)))(rng));
}

}  // namespace virla
