/*
 * Builds a skill from its JSON record and checks that its fields agree with each other. from_dict
 * reads the common fields first, because the later checks and the block helpers depend on type,
 * tree, range, radius and key already being set. The helpers fill the same object from a nested
 * block and report to the same error list. Any message added along the way makes the result
 * nullptr, so callers never get a half-valid skill.
 */
#include "core/defs/skill_def.h"

#include "core/defs/vocab.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"

namespace virla {

namespace {

// The attribute that scales a tree's skills when the file names none ("str" for no tree).
std::string primary_attribute(std::string_view tree) {
    // A tree without an entry falls back to "str" instead of failing, so an invalid tree name,
    // already reported by from_dict, does no further harm here.
    auto it = Formulas::PRIMARY_ATTRIBUTE.find(tree);
    return it == Formulas::PRIMARY_ATTRIBUTE.end() ? std::string("str") : it->second;
}

void read_buff(SkillDef& s, const DictReader& r) {
    DictReader b = r.reader("buff");
    b.only_keys({"stats", "seconds"});
    s.buff_seconds = b.number("seconds", 1.0, 600.0);
    DictReader stats = b.reader("stats");
    // The loop needs an object to walk. With any other type the list stays empty, and the check at
    // the end of the function reports it.
    if (stats.data->is_object()) {
        for (auto it = stats.data->begin(); it != stats.data->end(); ++it) {
            const std::string& k = it.key();
            if (!in_vocab(SkillDef::BUFF_KEYS, k)) {
                stats.error(strf("efecto '%s' inválido (válidos: %s)", {k, vocab_text(SkillDef::BUFF_KEYS)}));
                continue;
            }
            // Appending keeps the effects in the order in which the JSON object is walked.
            s.buff_stats.emplace_back(k, stats.number(k, 0.0, 100.0));
        }
    }
    if (s.buff_stats.empty()) b.error("una bendición necesita al menos un efecto en 'stats'");
}

void read_projectile(SkillDef& s, const DictReader& r) {
    DictReader p = r.reader("projectile");
    p.only_keys(std::vector<std::string>(SkillDef::PROJECTILE_KEYS.begin(), SkillDef::PROJECTILE_KEYS.end()));
    s.speed = p.number("speed", 1.0);
    s.count = p.integer("count", 1);
    s.spread = p.number("spread", 0.0, 170.0);
    s.pierce = p.integer("pierce", 0);
    s.falloff = p.number("falloff", 0.01, 1.0);
    s.homing = p.number("homing", 0.0);
    // An absent 'burst' leaves 0, which means no explosion, so the pierce rule below applies just
    // to projectiles that do explode.
    if (p.has("burst")) s.burst = p.number("burst", 0.0, 8.0);
    if (s.burst > 0.0 && s.pierce > 0)
        p.error("un proyectil que explota ('burst') no atraviesa: 'pierce' tiene que ser 0");
    // Several shots with no spread would fly on top of each other: count 3 needs a spread above 0,
    // while count 1 may have 0.
    if (s.count > 1 && s.spread <= 0.0)
        p.error("con count > 1 hace falta spread > 0 (si no, salen todos juntos)");
}

void read_dash(SkillDef& s, const DictReader& r) {
    DictReader d = r.reader("dash");
    d.only_keys(std::vector<std::string>(SkillDef::DASH_KEYS.begin(), SkillDef::DASH_KEYS.end()));
    s.dash_seconds = d.number("seconds", 0.05, 2.0);
    s.dash_invulnerable = d.boolean("invulnerable");
    s.dash_through = d.boolean("through");
    s.dash_push = d.number("push", 0.0, 6.0);
    if (d.has("back")) s.dash_back = d.boolean("back");
    if (d.has("shot")) s.dash_shot = d.boolean("shot");
    if (s.dash_back && s.dash_through)
        d.error("hacia atrás ('back') no atraviesa a nadie: 'through' tiene que ser false");
    // This relies on the tree having been read before the block. A skill that names no tree keeps
    // the default "blade", so 'shot' is refused for it too.
    if (s.dash_shot && s.tree == "blade") d.error("'shot' suelta el disparo del arma: la Espada no dispara");
}

void read_leap(SkillDef& s, const DictReader& r) {
    DictReader l = r.reader("leap");
    l.only_keys(std::vector<std::string>(SkillDef::LEAP_KEYS.begin(), SkillDef::LEAP_KEYS.end()));
    s.leap_seconds = l.number("seconds", 0.1, 2.0);
    s.leap_height = l.number("height", 0.0, 6.0);
    s.leap_gap = l.number("gap", 0.0, 3.0);
}

}  // namespace

std::shared_ptr<SkillDef> SkillDef::from_dict(const Json& d, ErrorList& errors) {
    // The list may already hold messages from other records; only growth from this point on
    // rejects the skill.
    const size_t before = errors.size();
    auto s = std::make_shared<SkillDef>();
    DictReader r(d, DictReader::record_context("skill", d), errors);

    r.only_keys(KEYS);
    s->id = r.string("id");
    s->name = r.string("name");
    s->type = r.string("type");
    if (!in_vocab(TYPES, s->type))
        r.error(strf("type '%s' inválido (válidos: %s)", {s->type, vocab_text(TYPES)}));

    s->skill_mult = r.number("skill_mult", 0.0);
    // Zero equals the lower bound passed to the reader, so it needs this check of its own.
    if (s->skill_mult <= 0.0) r.error("skill_mult tiene que ser mayor que 0");

    s->mana_cost = r.integer("mana_cost", 0);
    s->cooldown = r.number("cooldown", 0.0);
    s->reach = r.number("range", 0.0);
    s->radius = r.number("radius", 0.0);
    s->combo_hits = r.integer("combo_hits", 1);
    s->animation = r.string("animation");

    if (r.has("tree")) {
        s->tree = r.string("tree");
        if (!in_vocab(TREES, s->tree))
            r.error(strf("tree '%s' inválido (válidos: %s)", {s->tree, vocab_text(TREES)}));
    }

    // The tree's attribute is set first and an explicit 'scales' then overrides it. This has to
    // come after 'tree' is read, or the default tree would decide.
    s->scales = primary_attribute(s->tree);
    if (r.has("scales")) {
        s->scales = r.string("scales");
        if (!in_vocab(Formulas::ATTRIBUTES, s->scales))
            r.error(strf("scales '%s' inválido (válidos: %s)", {s->scales, vocab_text(Formulas::ATTRIBUTES)}));
    }

    // Support blocks: each goes exactly with its own type.
    const bool is_buff = s->type == "buff";
    // The inequality catches both mistakes at once: a buff without its block, and the block on
    // another type. The block is read just when both are present, and 'heal' below follows the
    // same pattern.
    if (r.has("buff") != is_buff)
        r.error("type 'buff' va con su bloque 'buff' (y el bloque, solo con ese type)");
    else if (is_buff)
        read_buff(*s, r);

    const bool is_heal = s->type == "heal";
    if (r.has("heal") != is_heal) {
        r.error("type 'heal' va con su bloque 'heal' (y el bloque, solo con ese type)");
    } else if (is_heal) {
        DictReader h = r.reader("heal");
        h.only_keys({"pct"});
        s->heal_pct = h.number("pct", 0.01, 1.0);
    }

    if (r.has("party")) {
        s->party = r.boolean("party");
        // Setting 'party' to false is accepted on a support skill with any radius, but on other
        // types the key is refused whatever its value.
        if (!s->is_support())
            r.error("'party' es solo para las de apoyo (buff y heal)");
        else if (s->party && s->radius <= 0.0)
            r.error("con 'party' hace falta radius > 0 (hasta dónde llega al grupo)");
    }

    if (r.has("path")) s->path = r.string("path");

    const bool key_given = r.has("key");
    if (key_given) {
        s->key = r.integer("key", 0);
        if (s->key > MAX_KEY)
            r.error(strf("'key' tiene que estar entre 0 y %d (vale %d)", {MAX_KEY, s->key}));
    }

    // The default follows the key: key 0 gives "basic", while 1, 2 or no key (-1) gives "starter".
    // A skill learned in another way therefore has to name its source.
    s->source = s->key == 0 ? "basic" : "starter";
    if (r.has("source")) s->source = r.string("source");
    // The checks form a chain, so at most one message about source comes out. Key 0 with "starter"
    // and key 1 with "basic" both fail the second test, as one side is true and the other false. A
    // starter without a key passes and keeps -1, while a "drop" with key 1 is refused by the last
    // test.
    if (!in_vocab(SOURCES, s->source)) {
        r.error(strf("source '%s' inválido (válidos: %s)", {s->source, vocab_text(SOURCES)}));
    } else if ((s->source == "basic") != (s->key == 0)) {
        r.error("el ataque básico va con key 0 y source 'basic' (y solo él)");
    } else if (s->source == "starter" && key_given && s->key < 1) {
        r.error("una técnica de inicio va en la tecla 1 o 2");
    } else if ((s->source == "master" || s->source == "drop" || s->source == "mastery") && s->key >= 0) {
        r.error(strf("una técnica '%s' no lleva 'key'", {s->source}));
    }

    if (r.has("hit_delay")) s->hit_delay = r.number("hit_delay", 0.0);

    // Which distances must be positive depends on the type: a combo needs its range, an area its
    // radius, and dash, leap and projectile need both.
    if (s->type == "combo" && s->reach <= 0.0) r.error("un combo necesita range > 0");
    if (s->type == "area" && s->radius <= 0.0) r.error("un área necesita radius > 0");
    if (s->type == "dash" && (s->reach <= 0.0 || s->radius <= 0.0))
        r.error("un avance necesita range y radius > 0");
    if (s->type == "leap" && (s->reach <= 0.0 || s->radius <= 0.0))
        r.error("un salto necesita range y radius > 0");

    if (s->type == "projectile") {
        if (s->reach <= 0.0 || s->radius <= 0.0) r.error("un proyectil necesita range y radius > 0");
        // Unlike 'dash' and 'leap', whose blocks may be left out, this block is read for every
        // skill of the type.
        read_projectile(*s, r);
    } else if (r.has("projectile")) {
        r.error("el bloque 'projectile' es solo para type 'projectile'");
    }

    if (s->key == 0 && s->type != "combo" && s->type != "projectile")
        r.error("el ataque básico (key 0) tiene que ser combo o projectile");

    if (r.has("slow")) {
        DictReader sl = r.reader("slow");
        sl.only_keys({"mult", "seconds"});
        s->slow_mult = sl.number("mult", 0.05, 1.0);
        // The minimum of 0.1 keeps slows() true for a skill with this block, since that method
        // looks at the seconds alone; without the block they stay 0.
        s->slow_seconds = sl.number("seconds", 0.1);
    }

    if (r.has("burn")) {
        DictReader b = r.reader("burn");
        b.only_keys({"mult", "seconds"});
        s->burn_mult = b.number("mult", 0.01, 2.0);
        s->burn_seconds = b.integer("seconds", 1);
        // The reader call gets just a lower bound for this whole number, so the upper limit is
        // tested here.
        if (s->burn_seconds > 10)
            b.error(strf("'seconds' tiene que estar entre 1 y 10 (vale %d)", {s->burn_seconds}));
    }

    // Without the key the angle stays at 360, a full circle.
    if (r.has("angle")) {
        s->angle = r.number("angle", 10.0, 360.0);
        if (s->type != "area") r.error("'angle' es solo para type 'area'");
    }

    // The block is optional: a dash without it keeps the defaults of the struct, such as 0.3
    // seconds and no push.
    if (r.has("dash")) {
        if (s->type != "dash")
            r.error("el bloque 'dash' es solo para type 'dash'");
        else
            read_dash(*s, r);
    }

    if (r.has("leap")) {
        if (s->type != "leap")
            r.error("el bloque 'leap' es solo para type 'leap'");
        else
            read_leap(*s, r);
    }

    if (errors.size() != before) return nullptr;
    return s;
}

// Covers "master" and "drop" but not "mastery", so a skill sealed behind a mastery does not count
// as a technique.
bool SkillDef::is_technique() const { return in_vocab(TECHNIQUE_SOURCES, source); }

// The pointer refers to this object's own member and is valid only as long as the skill lives.
std::string* SkillDef::text_field(std::string_view field) {
    return field == "name" ? &name : nullptr;
}

}  // namespace virla
