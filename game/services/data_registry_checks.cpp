// Linking and cross-checks of the loaded data records.
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/defs/humanoid_bones.h"
#include "core/defs/vocab.h"
#include "core/util/format.h"
#include "core/util/numbers.h"
#include "game/services/armor_bodies.h"
#include "game/services/data_registry.h"

namespace virla {

namespace {
// The whole part of a real in decimal digits, also beyond the 64-bit range (1e30 gives
// 1000000000000000019884624838656).
std::string whole_part_text(double v) {
    // The longest finite double has 309 digits before the point, so with a sign and the terminator
    // it fits in 400 characters. Truncating first keeps %.0f from rounding up: 2.7 is written as
    // "2", not "3".
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
    return buf;
}

// Linear search, meant for the short lists used here (body names, the mesh paths of one piece).
bool contains(const std::vector<std::string>& list, const std::string& v) {
    for (const auto& x : list)
        if (x == v) return true;
    return false;
}
}  // namespace

// Turns the item ids of a set into links on the items themselves. An item can belong to one set:
// the first set that lists it, in the order of the sets, takes it, and a later claim is reported
// and changes nothing. Relies on item_set being empty beforehand, so it has to work on freshly
// loaded items.
void DataRegistry::link_sets_() {
    ErrorList file_errors;
    for (const auto& [set_id, set] : sets) {
        for (const auto& item_id : set->pieces) {
            auto item = items.get(item_id);
            if (!item) {
                file_errors.push_back(strf("set '%s': el ítem '%s' no existe en items.json", {set_id, item_id}));
            } else if (!item->is_armor()) {
                file_errors.push_back(strf("set '%s': '%s' no es armadura", {set_id, item_id}));
            } else if (item->item_set) {
                // Also reached when one set names the same piece twice: with pieces a, a the first
                // links the item and the second is reported as already belonging to that very set.
                file_errors.push_back(
                    strf("set '%s': '%s' ya es del set '%s'", {set_id, item_id, item->item_set->id}));
            } else {
                item->item_set = set;
            }
        }
    }
    add_errors_("sets.json", file_errors);
}

// Hangs the talents on the progression, then checks the two directions between talents and the
// other records: what the trees name (starter weapons, taught skills) and what skills, items and
// sets name (paths). Without talents there is nothing to compare with, so it leaves before
// reporting a path as unknown.
void DataRegistry::link_talents_() {
    if (!talents) return;
    if (progression) progression->talents = talents;

    ErrorList talent_errors;
    // The talent window has rows and names for five depths only.
    if (talents->depths.size() > TalentsDef::DEPTH_NAMES.size())
        talent_errors.push_back(strf("'depths' tiene %d profundidades y la ventana de talentos muestra %d como máximo",
                                     {static_cast<int64_t>(talents->depths.size()),
                                      static_cast<int64_t>(TalentsDef::DEPTH_NAMES.size())}));
    // TREES is the fixed list of trees that must be present. This test finds missing ones; the
    // loop after it validates the trees that were loaded.
    for (auto tree_id : TREES)
        if (!talents->trees.contains(tree_id)) talent_errors.push_back(strf("falta el árbol '%s'", {tree_id}));
    for (const auto& [tree_id, tree] : talents->trees) {
        auto weapon = items.get(tree->starter_weapon);
        if (!weapon) {
            talent_errors.push_back(strf("árbol '%s': el arma inicial '%s' no existe en items.json",
                                         {tree_id, tree->starter_weapon}));
        } else if (!weapon->is_weapon() || weapon->tree != tree_id) {
            // Covers two cases with one message: the item exists but is not a weapon, or it is a
            // weapon of another tree.
            talent_errors.push_back(strf("árbol '%s': '%s' no es un arma de esa virla", {tree_id, tree->starter_weapon}));
        }
        for (const auto& node : tree->nodes) {
            for (const auto& skill_id : node->teaches) {
                auto skill = skills.get(skill_id);
                if (!skill) {
                    talent_errors.push_back(
                        strf("talento '%s': la habilidad '%s' no existe en skills.json", {node->id, skill_id}));
                } else if (skill->tree != tree_id) {
                    // A talent may teach skills of its own tree only, so a node under tree A that
                    // names a skill of tree B is an error even though the skill exists.
                    talent_errors.push_back(
                        strf("talento '%s': '%s' es de la virla '%s'", {node->id, skill_id, skill->tree}));
                }
            }
        }
    }
    add_errors_("talents.json", talent_errors);

    // A path must exist and belong to the record's own tree ("<tree>_...").
    auto check_path = [this](const std::string& kind, const std::string& id, const std::string& path,
                             const std::string& tree, ErrorList& out) {
        // An empty path means the record has none. A tree that the talents lack is skipped as
        // well, because its prefix says nothing useful here. As an example of the prefix test
        // below, tree "a" accepts the path "a_b" but refuses "ab_c": the underscore is part of the
        // comparison, so a tree whose name starts like another one does not match by accident.
        if (path.empty() || !talents->trees.contains(tree)) return;
        if (!talents->paths.contains(path))
            out.push_back(strf("%s '%s': el camino '%s' no existe en talents.json", {kind, id, path}));
        else if (path.rfind(tree + "_", 0) != 0)
            out.push_back(strf("%s '%s': el camino '%s' no es de la virla '%s'", {kind, id, path, tree}));
    };
    ErrorList skill_errors;
    for (const auto& [id, skill] : skills) check_path("skill", id, skill->path, skill->tree, skill_errors);
    add_errors_("skills.json", skill_errors);
    // Items go through the same test as skills but into a list of their own, so that the messages
    // are filed under the data file that has to be corrected.
    ErrorList item_errors;
    for (const auto& [id, item] : items) check_path("item", id, item->path, item->tree, item_errors);
    add_errors_("items.json", item_errors);
    ErrorList set_errors;
    // For a set just the existence of the path is tested, without the prefix test that skills and
    // items get.
    for (const auto& [id, set] : sets)
        if (!set->path.empty() && !talents->paths.contains(set->path))
            set_errors.push_back(strf("set '%s': el camino '%s' no existe en talents.json", {id, set->path}));
    add_errors_("sets.json", set_errors);
}

// Follows the ids that mobs, loot tables and vendors hold and checks that they lead to a record of
// the right kind, then compares item levels with the limits of the progression. Problems are
// gathered per data file and handed over together, so one run reports them all instead of stopping
// at the first.
void DataRegistry::check_references_() {
    ErrorList mob_errors;
    for (const auto& [id, mob] : mobs) {
        if (!loot_tables.contains(mob->loot_table))
            mob_errors.push_back(strf("mob '%s': la tabla de loot '%s' no existe en loot_tables.json", {id, mob->loot_table}));
        // The two boss tables are looked up just for mobs with a boss; other mobs may leave these
        // fields without a valid table.
        if (mob->has_boss()) {
            for (const auto* table : {&mob->boss_loot_table, &mob->super_loot_table})
                if (!loot_tables.contains(*table))
                    mob_errors.push_back(
                        strf("mob '%s': la tabla de loot del jefe '%s' no existe en loot_tables.json", {id, *table}));
        }
    }
    add_errors_("mobs.json", mob_errors);

    ErrorList loot_errors;
    for (const auto& [id, table] : loot_tables) {
        for (const auto& item_id : table->item_pool)
            if (!items.contains(item_id))
                loot_errors.push_back(strf("loot_table '%s': el ítem '%s' no existe en items.json", {id, item_id}));
        // The three special drop lists each demand an item of their own kind, beyond mere
        // existence. Techniques get separate messages for a missing item and for one of the wrong
        // kind, while jewels and companions share one message for both cases.
        for (const auto& drop : table->technique_drops) {
            auto item = items.get(drop.item);
            if (!item)
                loot_errors.push_back(strf("loot_table '%s': la técnica '%s' no existe en items.json", {id, drop.item}));
            else if (!item->is_technique())
                loot_errors.push_back(
                    strf("loot_table '%s': '%s' no es una técnica (slot 'technique')", {id, drop.item}));
        }
        for (const auto& drop : table->jewel_drops) {
            auto item = items.get(drop.item);
            if (!item || !item->is_jewel())
                loot_errors.push_back(
                    strf("loot_table '%s': '%s' no es una joya de items.json (slot 'jewel')", {id, drop.item}));
        }
        for (const auto& drop : table->companion_drops) {
            auto item = items.get(drop.item);
            if (!item || !item->is_companion())
                loot_errors.push_back(
                    strf("loot_table '%s': '%s' no es un compañero de items.json (slot 'companion')", {id, drop.item}));
        }
    }
    add_errors_("loot_tables.json", loot_errors);

    ErrorList vendor_errors;
    for (const auto& [id, vendor] : vendors)
        for (const auto& item_id : vendor->stock)
            if (!items.contains(item_id))
                vendor_errors.push_back(strf("vendor '%s': el ítem '%s' no existe en items.json", {id, item_id}));
    // The shop has 30 cells. It opens on the whole stock (a tree filter only ever shows
    // fewer), so every item of a vendor is in reach when the whole stock fits.
    constexpr int64_t SHOP_CELLS = 30;
    for (const auto& [id, vendor] : vendors) {
        // Unknown ids were reported just above and are left out of the count: a stock of 31 ids
        // with one unknown shows 30 items and passes, 31 known ones do not.
        int64_t shown = 0;
        for (const auto& item_id : vendor->stock)
            if (items.contains(item_id)) ++shown;
        if (shown > SHOP_CELLS)
            vendor_errors.push_back(
                strf("vendor '%s': la tienda muestra %d ítems y tiene lugar para %d", {id, shown, SHOP_CELLS}));
    }
    add_errors_("vendors.json", vendor_errors);

    // The checks above need no progression; the rest compares with max_level and upgrade_max, so
    // it is skipped when that record did not load.
    if (!progression) return;
    ErrorList item_errors;
    for (const auto& [id, item] : items) {
        // An item exactly at max_level is fine; only a higher requirement is reported.
        if (item->req_level > progression->max_level)
            item_errors.push_back(
                strf("item '%s': req_level %d supera max_level (%d) de progression.json: nunca se podría equipar",
                     {id, item->req_level, progression->max_level}));
        if (item->is_jewel()) {
            const double raw = item->value("upgrade_to");
            int64_t upgrade_to = 0;
            // The value is stored as a real, and converting one outside the 64-bit range to an
            // integer would be undefined behaviour. The checked conversion refuses it, and such a
            // number is then reported through whole_part_text, because it cannot be printed as an
            // integer.
            if (!to_int64_checked(raw, &upgrade_to))
                item_errors.push_back(strf("item '%s': upgrade_to %s supera upgrade.max (%d) de progression.json",
                                           {id, whole_part_text(raw), progression->upgrade_max}));
            else if (upgrade_to > progression->upgrade_max)
                item_errors.push_back(strf("item '%s': upgrade_to %d supera upgrade.max (%d) de progression.json",
                                           {id, upgrade_to, progression->upgrade_max}));
        }
    }
    add_errors_("items.json", item_errors);
}

// Checks what a quest refers to: its giver, its species, the quest before it, its rewards and its
// level. The tests are independent, so one quest can produce several messages.
void DataRegistry::check_quests_() {
    ErrorList file_errors;
    for (const auto& [id, quest] : quests) {
        if (!quest_givers.contains(quest->giver))
            file_errors.push_back(strf("quest '%s': el guardia '%s' no está en 'givers'", {id, quest->giver}));
        auto mob = mobs.get(quest->mob);
        if (!mob)
            file_errors.push_back(strf("quest '%s': la especie '%s' no existe en mobs.json", {id, quest->mob}));
        else if (quest->boss && !mob->has_boss())
            file_errors.push_back(strf("quest '%s': '%s' no tiene jefe en mobs.json", {id, quest->mob}));
        // An empty 'after' means the quest has no predecessor. A quest that names itself is
        // refused with the same message, since it would wait for its own completion.
        if (!quest->after.empty() && (quest->after == id || !quests.contains(quest->after)))
            file_errors.push_back(strf("quest '%s': la anterior ('after') '%s' no existe", {id, quest->after}));
        for (const auto& reward : quest->reward_items) {
            // Rewards are still raw JSON here, so the shape is tested before reading: a
            // non-object, a missing id or an id that is not a string becomes an empty id and goes
            // through the same lookup below instead of failing in the JSON access.
            std::string item_id = reward.is_object() && reward.contains("id") && reward["id"].is_string()
                                      ? reward["id"].get<std::string>()
                                      : "";
            if (!items.contains(item_id))
                file_errors.push_back(
                    strf("quest '%s': el ítem '%s' de la recompensa no existe en items.json", {id, item_id}));
        }
        if (progression && quest->level > progression->max_level)
            file_errors.push_back(
                strf("quest '%s': nivel %d por encima de max_level (%d)", {id, quest->level, progression->max_level}));
    }
    add_errors_("quests.json", file_errors);
}

// Checks techniques from both ends: first that an item teaches a fitting skill, then that a skill
// can be obtained in the way its source says. The messages concern two data files, so they go
// straight to errors with the file name written into the text instead of through add_errors_. With
// no skills loaded it returns at once, otherwise every technique item would be reported for a
// skill that could not be found.
void DataRegistry::check_techniques_() {
    if (skills.empty()) return;
    std::map<std::string, std::vector<std::string>> teachers;  // skill id -> technique item ids
    for (const auto& [id, item] : items) {
        if (!item->is_technique()) continue;
        auto skill = skills.get(item->teaches);
        if (!skill) {
            errors.push_back(strf("items.json: técnica '%s': la habilidad '%s' no existe en skills.json", {id, item->teaches}));
        } else if (skill->tree != item->tree) {
            errors.push_back(strf("items.json: técnica '%s': '%s' es de la virla '%s' y el objeto, de '%s'",
                                  {id, item->teaches, skill->tree, item->tree}));
        } else if (!skill->is_technique()) {
            errors.push_back(strf("items.json: técnica '%s': '%s' es '%s' y no se aprende con un objeto",
                                  {id, item->teaches, skill->source}));
        } else {
            // Derived value: the item receives the path of the skill it teaches, and this happens
            // only when the skill exists, shares the tree and is a technique. In the other
            // branches teaches_path is left as it was.
            item->teaches_path = skill->path;
        }
        // Recorded even when the item was just reported, so that a faulty item does not also cause
        // the message that no item teaches the skill.
        teachers[item->teaches].push_back(id);
    }
    // The sets hold different ids: sold and dropped contain item ids, taught_by_talent contains
    // skill ids. That is why a talent lookup uses the skill id directly, while the other two go
    // through the teachers of the skill.
    std::set<std::string> sold, dropped, taught_by_talent;
    for (const auto& [id, vendor] : vendors) sold.insert(vendor->stock.begin(), vendor->stock.end());
    for (const auto& [id, table] : loot_tables)
        for (const auto& drop : table->technique_drops) dropped.insert(drop.item);
    if (talents)
        for (const auto& [id, node] : talents->nodes) taught_by_talent.insert(node->teaches.begin(), node->teaches.end());

    for (const auto& [id, skill] : skills) {
        // The subscript adds an empty list for a skill without teachers, so the reference is valid
        // in that case too. Adding later keys to a std::map does not move existing entries.
        const std::vector<std::string>& by = teachers[id];
        auto any_in = [&by](const std::set<std::string>& s) {
            for (const auto& item_id : by)
                if (s.count(item_id)) return true;
            return false;
        };
        // The chain reports at most one problem per skill, and a technique without an item stops
        // there before the vendors or tables are asked. Example: a "master" skill taught by item t
        // passes if some vendor stocks t; if t appears only in a loot table, the skill is
        // reported. For a "drop" skill it is the other way round.
        if (skill->source == "starter" && talents && !taught_by_talent.count(id)) {
            errors.push_back(strf("skills.json: '%s' es de inicio y no la enseña ningún talento (data/talents.json → teaches)", {id}));
        } else if (skill->is_technique() && by.empty()) {
            errors.push_back(strf("skills.json: '%s' (%s) no la enseña ningún objeto de items.json (teaches)", {id, skill->source}));
        } else if (skill->source == "master" && !any_in(sold)) {
            errors.push_back(strf("skills.json: '%s' es de maestro y ningún vendedor vende su objeto (vendors.json)", {id}));
        } else if (skill->source == "drop" && !any_in(dropped)) {
            errors.push_back(strf("skills.json: '%s' cae de los enemigos y ninguna tabla suelta su objeto (technique_drops)", {id}));
        }
    }
}

// Checks the bone and body names of armour pieces against the fixed lists in the code. The allowed
// bodies are joined once up front, so the message can show the valid choices.
void DataRegistry::check_piece_bones_() {
    ErrorList file_errors;
    const std::string bodies_text = join(ArmorBodies::ALL, ", ");
    for (const auto& [id, item] : items) {
        for (size_t i = 0; i < item->model_pieces.size(); ++i) {
            const auto& piece = item->model_pieces[i];
            // An empty bone is accepted as "no bone given". The index in the message counts from
            // 0, so pieces[0] is the first piece in the data file.
            if (!piece.bone.empty() && !HumanoidBones::has(piece.bone))
                file_errors.push_back(strf(
                    "item '%s': pieces[%d]: el hueso '%s' no es del perfil humanoide (Head, UpperChest, LeftUpperArm...)",
                    {id, i, piece.bone}));
            for (const auto& body : piece.bodies)
                if (!contains(ArmorBodies::ALL, body))
                    file_errors.push_back(
                        strf("item '%s': pieces[%d]: el cuerpo '%s' no existe (%s)", {id, i, body, bodies_text}));
        }
    }
    add_errors_("items.json", file_errors);
}

// Gathers the shapes of the sexes and of the sliders into one list first, so that both go through
// the same bone checks, and each label tells where a bad bone was found.
void DataRegistry::check_shape_bones_() {
    if (!appearance) return;
    // Pointers into the JSON held by appearance, not copies; they stay usable because nothing
    // changes that JSON during this method.
    std::vector<std::pair<std::string, const Json*>> shapes;
    auto sexes = appearance->options.find("sex");
    if (sexes != appearance->options.end())
        for (auto it = sexes->begin(); it != sexes->end(); ++it)
            if (it->is_object() && it->contains("shape")) shapes.push_back({strf("sexes '%s'", {it.key()}), &(*it)["shape"]});
    for (auto it = appearance->sliders.begin(); it != appearance->sliders.end(); ++it)
        shapes.push_back({strf("sliders '%s'", {it.key()}), &(*it)});

    ErrorList file_errors;
    for (const auto& [label, shape] : shapes) {
        // A shape without a "bones" object has no names to check and is passed over without a
        // message.
        if (!shape->is_object() || !shape->contains("bones") || !(*shape)["bones"].is_object()) continue;
        const Json& bones = (*shape)["bones"];
        for (auto it = bones.begin(); it != bones.end(); ++it) {
            const std::string& bone = it.key();
            if (!HumanoidBones::has(bone))
                file_errors.push_back(strf(
                    "%s: el hueso '%s' no es del perfil humanoide (Hips, Spine, UpperChest, LeftUpperArm...)", {label, bone}));
            else if (bone.rfind("Right", 0) == 0)
                file_errors.push_back(
                    strf("%s: '%s': poné el Left%s (se copia al otro lado)", {label, bone, bone.substr(5)}));
        }
    }
    add_errors_("appearance.json", file_errors);
}

// Looks for the assets that the records name. A missing one goes to warnings, not to errors,
// unlike the broken references found by the other checks.
void DataRegistry::check_models_() {
    for (const auto& [id, item] : items) {
        if (!item->model_scene.empty() && !asset_exists(item->model_scene))
            warnings.push_back(strf("items.json: item '%s': no se encuentra el modelo %s", {id, item->model_scene}));
        for (const auto& piece : item->model_pieces) {
            std::vector<std::string> paths;
            // A piece can have a mesh for each body it fits, and several bodies may lead to the
            // same path. Collecting distinct paths first keeps one missing mesh from being
            // reported once per body.
            for (const auto& body : ArmorBodies::ALL) {
                if (!ArmorBodies::fits(piece.bodies, body)) continue;
                std::string path = ArmorBodies::mesh_path(piece.mesh, body);
                if (!contains(paths, path)) paths.push_back(path);
            }
            for (const auto& path : paths)
                if (!asset_exists(path))
                    warnings.push_back(strf("items.json: item '%s': no se encuentra la pieza %s", {id, path}));
        }
    }
    // Mob models are looked for only when the world package can be examined; without it their
    // absence would prove nothing and would fill the list with warnings.
    if (pack_available_()) {
        for (const auto& [id, mob] : mobs)
            for (const auto* path : {&mob->model_scene, &mob->model_mesh, &mob->model_material})
                if (!path->empty() && !asset_exists(*path))
                    warnings.push_back(strf("mobs.json: mob '%s': no se encuentra %s", {id, *path}));
    }
    if (appearance) {
        for (const char* kind : {"sex", "tuft"}) {
            auto list = appearance->options.find(kind);
            if (list == appearance->options.end()) continue;
            for (auto it = list->begin(); it != list->end(); ++it) {
                // Options without a mesh text are legitimate here and skipped; an empty mesh text
                // is skipped below for the same reason.
                if (!it->is_object() || !it->contains("mesh") || !(*it)["mesh"].is_string()) continue;
                const std::string mesh = (*it)["mesh"].get<std::string>();
                if (!mesh.empty() && !asset_exists(mesh))
                    warnings.push_back(strf("appearance.json: %s '%s': no se encuentra la malla %s",
                                            {AppearanceDef::list_of(kind), it.key(), mesh}));
            }
        }
    }
    if (talents) {
        auto icon_path = [](const std::string& icon) { return strf(TALENT_ICON_PATH, {icon}); };
        for (const auto& [tree_id, tree] : talents->trees) {
            // The icon of the tree itself goes first, followed by those of its nodes, so one loop
            // tests them all. The names are bare: icon_path adds the folder and the .png ending.
            std::vector<std::string> icons{tree->icon};
            for (const auto& node : tree->nodes) icons.push_back(node->icon);
            for (const auto& icon : icons)
                if (!asset_exists(icon_path(icon)))
                    warnings.push_back(strf("talents.json: árbol '%s': no se encuentra el ícono %s", {tree_id, icon_path(icon)}));
        }
    }
}

// Remembers where each translatable text lives together with its source text, so that relocalize
// can start from the source every time and not from an earlier translation. It therefore has to
// run while the records still hold their source texts.
void DataRegistry::collect_texts_() {
    // The entries hold raw pointers into the records. After a new load the old ones would point to
    // replaced data, so the list is rebuilt from nothing.
    collected_.clear();
    static constexpr std::string_view FIELDS[] = {"name", "title", "role", "text", "done_text", "mastery_name",
                                                  "mastery_text", "spell_name", "boss_name", "super_name"};
    auto collect = [this](auto& record) {
        for (auto field : FIELDS) {
            // Any record type can be passed: text_field gives null for a name the record does not
            // have, and those are skipped along with empty texts.
            std::string* text = record.text_field(field);
            if (text && !text->empty()) collected_.push_back({text, nullptr, std::string(field), *text});
        }
    };
    for (const auto& [id, r] : items) collect(*r);
    for (const auto& [id, r] : skills) collect(*r);
    for (const auto& [id, r] : mobs) collect(*r);
    for (const auto& [id, r] : sets) collect(*r);
    for (const auto& [id, r] : vendors) collect(*r);
    for (const auto& [id, r] : quests) collect(*r);
    for (const auto& [id, r] : quest_givers) collect(*r);
    if (talents) {
        for (const auto& [id, r] : talents->trees) collect(*r);
        for (const auto& [id, r] : talents->paths) collect(*r);
        for (const auto& [id, r] : talents->nodes) collect(*r);
    }
    if (appearance) {
        // Appearance entries are plain JSON without string fields to point at, so they are
        // remembered as entry plus key, with a null field pointer to tell the two forms apart. The
        // entries must stay in place inside the JSON for as long as the list is used.
        auto collect_entry = [this](Json& entry) {
            if (!entry.is_object()) return;
            for (const char* key : {"name", "low", "high"}) {
                auto it = entry.find(key);
                if (it != entry.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                    collected_.push_back({nullptr, &entry, key, it->get<std::string>()});
            }
        };
        for (auto& [kind, list] : appearance->options.items())
            for (auto& [option_id, entry] : list.items()) collect_entry(entry);
        for (auto& [slider_id, entry] : appearance->sliders.items()) collect_entry(entry);
    }
}

}  // namespace virla
