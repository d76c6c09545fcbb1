/*
 * Fills a world root with its interface by looking up each piece by name and creating it when
 * absent, which makes repeated calls harmless to the node list. Windows get their player pointer
 * again on each call, while one-time links, such as the talent window's neighbour and the menu's
 * panel, are set when the piece is made. It also installs callbacks through which the debug
 * overlay and the admin panel reach game code.
 */
#include "game/hud/game_windows.h"

#include <memory>
#include <string>

#include "core/util/log.h"
#include "game/hud/hud.h"
#include "game/hud/player_frame.h"
#include "game/hud/world_text.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/services/debug_overlay.h"
#include "game/player/player.h"
#include "game/ui/admin_panel.h"
#include "game/ui/catalog_window.h"
#include "game/ui/character_window.h"
#include "game/ui/game_menu.h"
#include "game/ui/guide_window.h"
#include "game/ui/hints.h"
#include "game/ui/player_gear_window.h"
#include "game/ui/inventory_window.h"
#include "game/ui/quest_dialog.h"
#include "game/ui/talent_window.h"

namespace virla {

namespace {

template <class T>
T* child_of(Node* root, const char* name) {
    // A child with the right name but another type also gives null, so ensure would then add a new
    // one.
    return dynamic_cast<T*>(root->find_child(name));
}

// The child of that name, or a new one added at the end (moved to `index` when given).
template <class T>
T* ensure(Node* root, const char* name, int index = -1) {
    if (T* existing = child_of<T>(root, name)) return existing;
    T* made = root->add_child(std::make_unique<T>());
    made->set_name(name);
    // An index applies to a newly made child; an existing one keeps its place.
    if (index >= 0) root->move_child(made, index);
    return made;
}

}  // namespace

void add_game_interface(Node* root, Player* player) {
    if (!root || !player) return;
    HUD* hud = child_of<HUD>(root, "HUD");
    if (!hud) hud = add_hud(root, player);

    auto* inventory = ensure<InventoryWindow>(root, "Inventory");
    inventory->set_player(player);

    const int anchor = inventory->index() + 1;
    auto* character = ensure<CharacterWindow>(root, "CharacterWindow", anchor);
    character->player = player;
    if (hud) character->frame = hud->player_frame();
    // Must be read before ensure, after which the window exists in either case.
    const bool new_talents = child_of<TalentWindow>(root, "TalentWindow") == nullptr;
    auto* talents = ensure<TalentWindow>(root, "TalentWindow", character->index() + 1);
    talents->player = player;
    if (new_talents) talents->set_beside(character);

    ensure<InspectWindow>(root, "InspectWindow");
    ensure<GuideWindow>(root, "GuideWindow")->player = player;
    ensure<CatalogWindow>(root, "CatalogWindow")->player = player;
    QuestDialog::listen_to_givers();

    // The performance card; the HUD keeps name plates off its chip. A mob counts as awake
    // while it processes and lives.
    DebugOverlay::mob_awake = [](const Node& n) {
        const auto* mob = dynamic_cast<const Mob*>(&n);
        // A dead mob is not counted even if it still processes, and a node that is not a Mob is
        // judged by processing alone.
        return n.can_process() && n.is_processing() && !(mob && mob->is_dead());
    };
    // The search covers the whole tree by group, so an overlay living outside this root also
    // prevents a second one.
    if (!root->tree() || !root->tree()->first_node_in_group(DebugOverlay::GROUP))
        ensure<DebugOverlay>(root, "DebugOverlay");

    // ensure does not fit here: it adds the node at once, and the menu must have its player and
    // panel before that.
    GameMenu* menu = child_of<GameMenu>(root, "GameMenu");
    if (!menu) {
        // The menu is handed the panel before it builds its shortcut bar, which keeps the
        // gear's corner free.
        auto made = std::make_unique<GameMenu>();
        made->player = player;
        if (AdminPanel::ENABLED) {
            AdminPanel::gain_text = [](Node3D* at, const std::string& text, Color color) {
                WorldText::gain(at, text, color);
            };
            auto* admin = ensure<AdminPanel>(root, "AdminPanel");
            admin->player = player;
            // An index is valid among siblings only, so the panel is placed after the player just
            // when both share this root.
            if (player->parent() == root) root->move_child(admin, player->index() + 1);
            made->admin = admin;
        }
        menu = root->add_child(std::move(made));
        root->move_child(menu, 0);
    }
    log::info("[ui] ventanas del juego listas");
}

}  // namespace virla
