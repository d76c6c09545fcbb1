/*
 * Builds the usable places of the world and turns each use into a signal or an input action,
 * leaving the windows and dialogs to whoever listens. The shared base gives a place its layer,
 * pick shape and group, and the derived classes add labels, marks and models. Texts that depend on
 * an id are built on the first tree entry, so `giver_id` and `vendor_id` must be set before it,
 * while fixed texts are added in the constructors. Marks of givers and teaching vendors are then
 * refreshed from the current character when bus signals arrive. Child nodes belong to the scene
 * tree, and the raw pointers kept here merely point into it.
 */
#include "game/world/interactables.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "engine/render/mesh.h"

#include "core/defs/item_def.h"
#include "engine/input/input.h"
#include "engine/render/nodes.h"
#include "engine/render/particles.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"
#include "game/vfx/fx_kit.h"
#include "game/world/loot_drop.h"
#include "game/world/npc_character.h"

namespace virla {

namespace {
const Color GOLD{0.95f, 0.78f, 0.38f, 1.0f};
const Color MINT_NAME{0.72f, 1.0f, 0.92f, 1.0f};
const Color GUIDE_MARK{1.0f, 0.82f, 0.3f, 1.0f};
const Color MINT{0.56f, 1.0f, 0.88f, 1.0f};

// Null when there is no game state yet or no character is loaded, so callers must test it.
CharacterState* current_character() {
    return GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
}

// Starts hidden and empty; the caller sets the text and shows it. The owner node keeps the label,
// so the returned pointer is valid as long as that child lives.
Label3D* add_mark(Node3D* owner, float height) {
    auto label = UiTheme::world_label("", Vendor::LESSON_COLOR, height);
    label->set_font_size(64);
    label->set_outline_size(14);
    label->set_name("Mark");
    label->hide();
    return owner->add_child(std::move(label));
}
}  // namespace

// --- The contract ---

InteractArea::InteractArea(std::string name, float reach, Shape3D shape, float shape_height)
    : Area3D(std::move(name)), reach_m(reach) {
    set_collision_layer(LAYER);
    // With an empty mask and monitoring off the area detects nothing itself, yet queries against
    // its layer can still find it.
    set_collision_mask(0);
    set_monitoring(false);
    auto* s = make_child<CollisionShape3D>("Shape", std::move(shape));
    // `shape_height` is the height of the shape's centre. Callers pass half the shape's own
    // height, such as 1.0 for the 2.0 m capsule, so that it stands on the ground.
    s->set_position({0.0f, shape_height, 0.0f});
}

void InteractArea::enter_tree() {
    Area3D::enter_tree();
    add_to_group(GROUP);
}

Label3D* InteractArea::add_name_label(const std::string& text, Color color, float height) {
    // One label, however many lines the name has.
    auto label = UiTheme::world_label(text, color, height);
    label->set_name("Label");
    return add_child(std::move(label));
}

// --- Quest giver ---

Signal<QuestGiver*> QuestGiver::dialog_requested;

QuestGiver::QuestGiver(std::string name) : InteractArea(std::move(name), 3.5f, Shape3D::capsule(0.6f, 2.0f), 1.0f) {}

std::string QuestGiver::shown_name() const {
    if (DataRegistry::instance)
        if (auto g = DataRegistry::instance->quest_givers.get(giver_id)) return g->name;
    return giver_id;
}

void QuestGiver::enter_tree() {
    InteractArea::enter_tree();
    // A node can enter the tree more than once. This test keeps a second entry from adding another
    // pair of labels and connecting the same signals again, so the event bus has to exist by the
    // first entry.
    if (!name_label_) {
        name_label_ = add_name_label(shown_name(), NAME_COLOR, label_height);
        mark_label_ = add_mark(this, label_height + 0.34f);
        if (EventBus* bus = EventBus::instance) {
            bus->quests_changed.connect(this, [this] { refresh_mark(); });
            bus->character_changed.connect(this, [this] { refresh_mark(); });
            bus->level_up.connect(this, [this](int64_t) { refresh_mark(); });
        }
    }
    // Runs on each entry, also when the labels already exist, because the character may have
    // changed while the giver was outside the tree.
    refresh_mark();
}

std::string QuestGiver::mark() const {
    const DataRegistry* data = DataRegistry::instance;
    const CharacterState* c = current_character();
    if (!data || !c || !data->quest_givers.contains(giver_id)) return "";
    // A quest ready to hand in is tested first, so a giver with both a finished and a new quest
    // shows "?" and not "!".
    if (!c->quests.ready_for(data->quests, giver_id).empty()) return "?";
    if (!c->quests.available(data->quests, giver_id, c->level).empty()) return "!";
    return "";
}

void QuestGiver::refresh_mark() {
    if (!mark_label_) return;
    const std::string m = mark();
    mark_label_->set_text(m);
    mark_label_->set_visible(!m.empty());
}

// The signal is static and shared by all givers, so the argument is what tells the listener which
// one was used.
void QuestGiver::interact() { dialog_requested.emit(this); }

void QuestGiver::celebrate() {
    // The weak reference gives null once the character node is gone. A node already queued for
    // deletion still exists until it is freed, hence the second test.
    if (NpcCharacter* n = npc.get())
        if (!n->is_queued_for_deletion()) n->celebrate();
}

// --- Vendor ---

Vendor::Vendor(std::string name) : InteractArea(std::move(name), 3.5f, Shape3D::capsule(0.6f, 2.0f), 1.0f) {}

void Vendor::enter_tree() {
    InteractArea::enter_tree();
    if (!name_label_) {
        std::string shown = vendor_id;
        if (DataRegistry::instance)
            if (auto v = DataRegistry::instance->vendors.get(vendor_id)) shown = v->name;
        name_label_ = add_name_label(shown, NAME_COLOR, label_height);
        // Vendors without technique items never get a mark label or bus connections; their
        // `mark_label_` stays null and `refresh_mark` returns at once.
        if (teaches_techniques()) {
            mark_label_ = add_mark(this, label_height + 0.34f);
            // The text is fixed here, and `refresh_mark` merely switches the visibility.
            mark_label_->set_text("!");
            if (EventBus* bus = EventBus::instance) {
                bus->level_up.connect(this, [this](int64_t) { refresh_mark(); });
                bus->skill_learned.connect(this, [this](const std::string&) { refresh_mark(); });
                bus->character_changed.connect(this, [this] { refresh_mark(); });
            }
        }
    }
    refresh_mark();
}

void Vendor::refresh_mark() {
    if (!mark_label_) return;
    const CharacterState* c = current_character();
    mark_label_->set_visible(c && !lessons_for(*c).empty());
}

// Looks at the stock alone and not at the character, so it stays true when every lesson is already
// known or needs a higher level. Ids without an item definition are skipped.
bool Vendor::teaches_techniques() const {
    const DataRegistry* data = DataRegistry::instance;
    if (!data) return false;
    auto v = data->vendors.get(vendor_id);
    if (!v) return false;
    for (const auto& id : v->stock)
        if (auto def = data->items.get(id); def && def->is_technique()) return true;
    return false;
}

std::vector<std::shared_ptr<const ItemDef>> Vendor::lessons_for(const CharacterState& character) const {
    std::vector<std::shared_ptr<const ItemDef>> out;
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->progression) return out;
    auto v = data->vendors.get(vendor_id);
    if (!v) return out;
    for (const auto& id : v->stock) {
        auto def = data->items.get(id);
        // The required level is inclusive: an item with `req_level` 5 is left out at level 4 and
        // listed at level 5.
        if (!def || !def->is_technique() || def->req_level > character.level) continue;
        // An item that names no skill has nothing to teach, and a known skill is not offered
        // again. This is what makes the mark vanish after the last lesson is learned.
        if (def->teaches.empty() || character.knows_skill(*data->progression, def->teaches)) continue;
        out.push_back(def);
    }
    return out;
}

void Vendor::interact() {
    if (EventBus::instance) EventBus::instance->shop_opened.emit(this);
}

void Vendor::celebrate() {
    if (NpcCharacter* n = npc.get())
        if (!n->is_queued_for_deletion()) n->celebrate();
}

// --- Chests and the guide spot ---

StashChest::StashChest(std::string name)
    : InteractArea(std::move(name), 2.4f, Shape3D::box({1.4f, 1.0f, 1.0f}), 0.5f) {
    add_name_label(I18n::t("Baúl"), NAME_COLOR, 1.5f);
}

void StashChest::interact() {
    if (EventBus::instance) EventBus::instance->stash_opened.emit(this);
}

bool CatalogChest::ENABLED = true;

CatalogChest::CatalogChest(std::string name)
    : InteractArea(std::move(name), 2.4f, Shape3D::box({1.4f, 1.0f, 1.0f}), 0.5f) {
    add_name_label(I18n::t("Cofre de Muestras") + "\n(" + I18n::t("de prueba") + ")", MINT_NAME, 1.55f);
}

void CatalogChest::enter_tree() {
    InteractArea::enter_tree();
    if (!ENABLED) {
        // The deletion is deferred, so the node is still alive here and the early return keeps it
        // from getting motes. The flag is read on entry, so changing it later leaves chests
        // already in the tree alone.
        queue_free();
        return;
    }
    // Looking the child up by name keeps a re-entry from adding a second set of motes.
    if (!find_child("Motas")) {
        auto motes = Motes::make(MINT);
        motes->set_name("Motas");
        add_child(std::move(motes));
    }
}

void CatalogChest::interact() {
    if (EventBus::instance) EventBus::instance->catalog_opened.emit(this);
}

GuideSpot::GuideSpot(std::string name)
    : InteractArea(std::move(name), 3.0f, Shape3D::capsule(0.6f, 2.0f), 1.0f) {
    add_name_label(I18n::t("Guía"), NAME_COLOR, 2.25f);
}

void GuideSpot::enter_tree() {
    InteractArea::enter_tree();
    if (!mark_) {
        mark_ = add_mark(this, 2.65f);
        // `add_mark` gives a hidden label in the lesson colour, so colour, text and visibility are
        // all set here. Nothing in this class hides it again.
        mark_->set_modulate(GUIDE_MARK);
        mark_->set_text("?");
        mark_->show();
    }
}

void GuideSpot::process(double delta) {
    t_ += delta;
    // Up 0.1 m and back, 1.1 s each way on a sine curve.
    const double phase = std::fmod(t_, 2.2) / 2.2;
    // The cosine starts the mark at its lowest point: the lift is 0 at 0 s, 0.05 m at 0.55 s and
    // 0.1 m at 1.1 s. The base of 2.65 must match the height given to `add_mark`, or the mark
    // jumps on the first frame.
    const float lift = 0.1f * static_cast<float>(0.5 - 0.5 * std::cos(phase * 2.0 * M_PI));
    if (mark_) mark_->set_position({0.0f, 2.65f + lift, 0.0f});
}

void GuideSpot::interact() {
    if (EventBus::instance) EventBus::instance->guide_opened.emit("");
}

// --- Path altar ---

PathAltar::PathAltar(std::string name)
    : InteractArea(std::move(name), 2.6f, Shape3D::cylinder(1.6f, 1.6f), 0.8f) {
    add_name_label(I18n::t("Altar de las virlas") + "\n(" + I18n::t("elegí la tuya") + ")", GOLD, 2.55f);
}

glm::vec3 PathAltar::pedestal_spot(int index) {
    // Spreads the four pedestals over an arc of 132 degrees centred on -Z: index 0 to 3 give -66,
    // -22, 22 and 66 degrees. Index 0 thus lands near x -0.87, z -0.39.
    const double a = (-66.0 + 132.0 * index / 3.0) * M_PI / 180.0;
    return glm::vec3(std::sin(a), 0.0, -std::cos(a)) * PEDESTAL_RADIUS;
}

void PathAltar::enter_tree() {
    InteractArea::enter_tree();
    // The holders are made together, so the first one stands for all four on a re-entry.
    if (holders_[0]) return;
    for (int i = 0; i < 4; ++i) {
        auto* h = make_child<Node3D>("Weapon" + std::to_string(i));
        h->set_position(pedestal_spot(i) + glm::vec3(0.0f, PEDESTAL_TOP + FLOAT_HEIGHT, 0.0f));
        holders_[i] = h;
        // `WEAPONS`, `TREES` and `holders_` share one index, so a reordering must be made in both
        // tables. A tree without a listed colour gets white motes.
        fit_weapon_(h, std::string(WEAPONS[i].model), WEAPONS[i].length);
        // A stream of motes in the tree's colour on the pedestal top.
        const auto colour = world::LootDrop::TREE_COLORS.find(TREES[i]);
        auto motes = Motes::make(colour != world::LootDrop::TREE_COLORS.end() ? colour->second : Color(1.0f));
        motes->set_name("Motas" + std::to_string(i));
        motes->system.shape = ParticleSystem::Shape::BOX;
        motes->system.box_extents = {0.18f, 0.05f, 0.18f};
        motes->set_position(pedestal_spot(i) + glm::vec3(0.0f, PEDESTAL_TOP, 0.0f));
        add_child(std::move(motes));
    }
}

// Scales a model so that its longest side measures `length`, stands that side upright and centres
// it on the holder, whatever size, axis or origin the asset came with. If the model is missing or
// has no mesh, the holder stays empty.
void PathAltar::fit_weapon_(Node3D* holder, const std::string& path, float length) {
    std::unique_ptr<Node3D> model = art::ArtRegistry::instantiate(path);
    if (!model) return;
    // The box of all its meshes in its own space.
    Aabb box;
    bool any = false;
    std::vector<std::pair<Node*, glm::mat4>> stack{{model.get(), glm::mat4(1.0f)}};
    while (!stack.empty()) {
        auto [n, m] = stack.back();
        stack.pop_back();
        glm::mat4 here = m;
        // Transforms are accumulated down the tree. The root's own is left out, because the box
        // has to be in the root's space for the centring below.
        if (n != model.get() && n->is_3d()) here = m * static_cast<Node3D*>(n)->transform();
        if (auto* g = dynamic_cast<MeshInstance3D*>(n); g && g->mesh) {
            const Aabb b = g->mesh->aabb().transformed(here);
            // The first box replaces the default one instead of merging with it, which would
            // otherwise pull the empty box into the result.
            box = any ? box.merged(b) : b;
            any = true;
        }
        for (const auto& c : n->children()) stack.push_back({c.get(), here});
    }
    if (!any) return;
    auto* pivot = holder->make_child<Node3D>("Fit");
    glm::vec3 size = box.size, centre = box.center();
    glm::mat4 turn(1.0f);
    // A longest X side is turned about Z and a longest Z side about X, so either ends up along Y.
    // A model already tallest in Y keeps its pose.
    if (size.x >= size.y && size.x >= size.z)
        turn = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0, 0, 1));
    else if (size.z >= size.y)
        turn = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0));
    // The lower limit avoids a division by zero for a box without extent. A model 2.2 m long with
    // a `length` of 1.1 gets a scale of 0.5.
    const float longest = std::max(0.001f, std::max({size.x, size.y, size.z}));
    const float scale = length / longest;
    pivot->set_transform(turn * glm::scale(glm::mat4(1.0f), glm::vec3(scale)));
    // The shift is in unscaled model units and applies before the pivot's scale and turn, so the
    // middle of the box lands on the holder's origin and the weapon spins about its centre.
    model->set_position(-centre);
    pivot->add_child(std::move(model));
}

void PathAltar::process(double delta) {
    t_ += delta;
    for (int i = 0; i < 4; ++i) {
        if (!holders_[i]) continue;
        glm::vec3 p = pedestal_spot(i);
        // The height swings between 1.78 and 1.90 m. The offset of 1.3 rad per index keeps the
        // weapons from bobbing in step.
        p.y = PEDESTAL_TOP + FLOAT_HEIGHT + BOB * static_cast<float>(std::sin(1.6 * t_ + 1.3 * i));
        holders_[i]->set_position(p);
        // One turn takes about 9 s, and neighbours stand a quarter turn apart.
        holders_[i]->set_rotation({0.0f, static_cast<float>(0.7 * t_ + 1.57 * i), 0.0f});
    }
}

void PathAltar::interact() {
    // Press and release come in one call, so the action reads as a tap and is not left held down.
    Input::instance().press_action("talent_window");
    Input::instance().release_action("talent_window");
}

}  // namespace virla
