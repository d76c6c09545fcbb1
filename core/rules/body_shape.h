#pragma once
// A character's body shape from its appearance sliders: an overall height factor
// and per-bone scale factors, for the body shaper to apply to the model.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/ordered_map.hpp>

#include "core/defs/vocab.h"
#include "core/util/json.h"

namespace virla {

class AppearanceDef;

class BodyShape {
public:
    static constexpr double MIN_SCALE = 0.7;
    static constexpr double MAX_SCALE = 1.5;

    // Slider id -> value (-1 ... 1), as a character keeps them.
    using SliderValues = nlohmann::ordered_map<std::string, double>;

    double height = 1.0;
    std::map<std::string, DataVec3> bones;  // a bone without an entry keeps (1, 1, 1)

    // The shape of a body: the picked sex's shape at full weight, then every slider
    // of the body (file order) at the character's value clamped to -1 ... 1; the
    // height and every bone component end clamped to MIN_SCALE ... MAX_SCALE.
    static BodyShape of(const AppearanceDef& appearance, std::string_view body, std::string_view sex,
                        const SliderValues& values);
    // Adds a shape part {"height": offset, "bones": {bone: [x, y, z]}} times a weight;
    // a "Left..." bone also shapes its "Right..." mirror. No clamping here.
    void add(const Json& part, double weight);
    // "name:x,y,z" (four decimals) of every scaled bone in name order, joined by ";".
    std::string key() const;
    // The bone and, for a "Left..." name, its "Right..." mirror.
    static std::vector<std::string> sides(std::string_view bone);
};

}  // namespace virla
