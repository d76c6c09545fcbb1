#pragma once
// The guide book's content: its nine pages, the shortcut table, a tip per mob, the
// first-steps hints, and the display names of keys and mouse buttons. Static tables
// and text functions only; `key_name` and `fill` are used well beyond the guide.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/input/keys.h"
#include "engine/render/texture.h"
#include "game/services/key_names.h"

namespace virla {

class GuidePages {
public:
    struct Page {
        std::string id;
        std::string title;  // marked
        std::string icon;
        std::string text;   // lines joined by "\n", in the guide markup
        std::string tip;    // marked; empty: no tip box
    };
    struct Shortcut {
        std::string label;                                       // a literal label, or ""
        std::vector<std::pair<std::string, std::string>> actions;  // action, fallback
        std::string text;                                        // marked
    };
    struct Hint {
        std::string text;   // marked
        std::string topic;  // the page a click opens
    };

    static const std::vector<Page> PAGES;
    static const std::vector<Shortcut> SHORTCUTS;
    // Mob id -> tip (marked), in the order of the mobs.
    static const std::vector<std::pair<std::string, std::string>> MOB_TIPS;
    static const std::map<std::string, Hint> HINTS;
    static constexpr const auto& KEY_NAMES = KeyNames::KEYS;
    static constexpr const auto& MOUSE_NAMES = KeyNames::MOUSE;
    static constexpr const char* ICONS = "res://assets/third_party/murvelotan_rpg_items/icons/%s.png";
    static const char* const ADMIN_LINE;

    // The display name of what the action is bound to (see KeyNames::of).
    static std::string key_name(const std::string& action, const std::string& fallback = "") {
        return KeyNames::of(action, fallback);
    }
    // Replaces every placeholder of a (translated) guide or hint text.
    static std::string fill(const std::string& text);
    // A page body translated line by line, keeping the heading and list tags.
    static std::string translated(const std::string& text);
    // The picture of a page.
    static TexturePtr icon(const Page& page);
    // A picture of the icon pack by name; with a side, a copy at most that many pixels square.
    static TexturePtr icon_image(const std::string& name, int side = 0);
    // The index of a page id in PAGES, -1 when none.
    static int page_index(const std::string& id);
    // The tip of a mob id (marked text), "" for none.
    static std::string mob_tip(const std::string& mob_id);

    // The generated sections.
    static std::string mob_section();
    static std::string technique_section();
    static std::string set_section();
    static std::string shortcut_section();
};

}  // namespace virla
