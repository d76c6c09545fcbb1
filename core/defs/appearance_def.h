#pragma once
// The catalogue of a kitten's looks: options of five kinds (eye colours, fur colours,
// fur patterns, sexes, tufts), body-shape sliders and each body's default options.
// Option and slider entries stay JSON maps so the registry can translate their texts
// in place.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/defs/vocab.h"

namespace virla {

class AppearanceDef {
public:
    // kind -> {option id -> entry}, every kind of KINDS present, options in file order.
    // An entry holds "name", "bodies" when given, and each field of its kind that the
    // file gave: colours as [r, g, b, 1.0], shapes as {"height", "bones": {bone: [x, y, z]}}.
    Json options = Json::object();
    // body id -> {kind -> default option id}.
    Json bodies = Json::object();
    // slider id -> {"name", "low", "high", "bodies" when given, "height", "bones"}, file order.
    Json sliders = Json::object();

    static constexpr std::array<std::string_view, 5> KINDS = {"eyes", "fur", "pattern", "sex", "tuft"};

    struct KindList {
        std::string_view kind;
        std::string_view list;  // the file's key of the kind's option list
    };
    static constexpr std::array<KindList, 5> LISTS = {{{"eyes", "eye_colors"},
                                                       {"fur", "fur_colors"},
                                                       {"pattern", "fur_patterns"},
                                                       {"sex", "sexes"},
                                                       {"tuft", "tufts"}}};

    // Keys a file object may have.
    static constexpr std::array<std::string_view, 7> FILE_KEYS = {
        "bodies", "eye_colors", "fur_colors", "fur_patterns", "sexes", "tufts", "sliders"};
    static constexpr std::array<std::string_view, 7> SLIDER_KEYS = {
        "id", "name", "low", "high", "bodies", "height", "bones"};

    static constexpr double MAX_HEIGHT = 0.3;      // a shape's height change, either way
    static constexpr double MAX_BONE_SCALE = 0.5;  // each axis of a bone scale change, either way

    // Type codes: 's' asset path, 'S' text, 'b' true/false, 'n' number 0..1,
    // 'P' list of texts, 'f' shape, 'c' colour.
    struct Field {
        std::string_view kind;
        std::string_view name;
        char code;
        bool optional;
    };
    static constexpr std::array<Field, 17> FIELDS = {{
        {"eyes", "color", 'c', false},
        {"eyes", "original", 'b', true},
        {"fur", "color", 'c', false},
        {"fur", "light", 'c', true},
        {"fur", "stripe", 'c', true},
        {"fur", "detail", 'n', true},
        {"fur", "patterns", 'P', true},
        {"fur", "original", 'b', true},
        {"pattern", "stripes", 'n', false},
        {"pattern", "patches", 'n', false},
        {"pattern", "calico", 'b', true},
        {"pattern", "original", 'b', true},
        {"sex", "outfit", 'S', false},
        {"sex", "symbol", 'S', true},
        {"sex", "shape", 'f', true},
        {"sex", "mesh", 's', true},
        {"tuft", "mesh", 's', true},
    }};

    static constexpr DataColor WHITE = {1.0f, 1.0f, 1.0f, 1.0f};

    // Reads the whole file object; nullptr when it added any message.
    static std::shared_ptr<AppearanceDef> from_dict(const Json& d, ErrorList& errors);

    // The file's list key of a kind ("" for an unknown kind).
    static std::string_view list_of(std::string_view kind);
    // The fields of a kind, in table order.
    static std::vector<Field> fields_of(std::string_view kind);

    // The option exists and has no "bodies" or lists the body.
    bool fits(std::string_view kind, std::string_view body, std::string_view id) const;
    // id when it fits, else the body's default for the kind, else "".
    std::string pick(std::string_view kind, std::string_view body, std::string_view id) const;
    // The entry of the picked option; an empty map when there is none.
    const Json& option(std::string_view kind, std::string_view body, std::string_view id) const;
    // The picked option's "color"; white when it has none.
    DataColor color(std::string_view kind, std::string_view body, std::string_view id) const;
    // The picked pattern when the picked fur allows it (or every pattern), else the fur's first.
    std::string pick_pattern(std::string_view body, std::string_view fur, std::string_view pattern) const;
    // The kinds the body names a default for, in KINDS order.
    std::vector<std::string> kinds_of(std::string_view body) const;
    // The ids of the sliders for the body, in file order.
    std::vector<std::string> sliders_of(std::string_view body) const;

    // A colour stored in an entry under key; fallback when absent or malformed.
    static DataColor color_of(const Json& entry, std::string_view key, DataColor fallback = WHITE);
    // Whether an entry with an optional "bodies" list is for the body.
    static bool entry_fits(const Json& entry, std::string_view body);
};

}  // namespace virla
