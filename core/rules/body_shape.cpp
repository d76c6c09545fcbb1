/*
 * Turns a character's slider values into a height and per-bone scales. BodyShape::of starts from a
 * neutral shape, lets add pile up the weighted offsets of the sex's part and then of the sliders,
 * and clamps the sums once at the end; key writes the bones of the result as text. Offsets are
 * summed, not multiplied, so each part is measured against the same neutral 1.
 */
#include "core/rules/body_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/defs/appearance_def.h"

namespace virla {

namespace {

bool near_one(float c) {
    const double tolerance = std::max(0.00001, 0.00001 * std::fabs(static_cast<double>(c)));
    return std::fabs(static_cast<double>(c) - 1.0) <= tolerance;
}

float clamp_scale(float v) {
    return static_cast<float>(std::clamp(static_cast<double>(v), BodyShape::MIN_SCALE, BodyShape::MAX_SCALE));
}

double number_or(const Json& v, double fallback) { return v.is_number() ? v.get<double>() : fallback; }

}  // namespace

std::vector<std::string> BodyShape::sides(std::string_view bone) {
    std::vector<std::string> out{std::string(bone)};
    constexpr std::string_view LEFT = "Left";
    // "LeftArm" gives "LeftArm" and "RightArm", while a "Right..." name gives only itself, so an
    // offset stored under it shapes one side.
    if (bone.substr(0, LEFT.size()) == LEFT) out.push_back("Right" + std::string(bone.substr(LEFT.size())));
    return out;
}

void BodyShape::add(const Json& part, double weight) {
    if (!part.is_object()) return;
    auto h = part.find("height");
    if (h != part.end()) height += number_or(*h, 0.0) * weight;
    auto b = part.find("bones");
    if (b == part.end() || !b->is_object()) return;
    for (auto it = b->begin(); it != b->end(); ++it) {
        const Json& v = *it;
        // A malformed bone is skipped whole, but a component that is not a number just counts as
        // 0.
        if (!v.is_array() || v.size() != 3) continue;
        const double dx = number_or(v[0], 0.0) * weight;
        const double dy = number_or(v[1], 0.0) * weight;
        const double dz = number_or(v[2], 0.0) * weight;
        for (const auto& name : sides(it.key())) {
            // A bone starts at neutral the first time it is met: an offset of 0.2 at weight -0.5
            // takes it from 1 to 0.9.
            auto [slot, fresh] = bones.try_emplace(name, DataVec3{1.0f, 1.0f, 1.0f});
            slot->second.x = static_cast<float>(slot->second.x + dx);
            slot->second.y = static_cast<float>(slot->second.y + dy);
            slot->second.z = static_cast<float>(slot->second.z + dz);
        }
    }
}

BodyShape BodyShape::of(const AppearanceDef& appearance, std::string_view body, std::string_view sex,
                        const SliderValues& values) {
    BodyShape shape;
    const Json& option = appearance.option("sex", body, sex);
    if (option.is_object() && option.contains("shape")) shape.add(option["shape"], 1.0);
    for (const auto& id : appearance.sliders_of(body)) {
        auto v = values.find(id);
        const double value = v == values.end() || !std::isfinite(v->second) ? 0.0 : std::clamp(v->second, -1.0, 1.0);
        if (value == 0.0 || !appearance.sliders.contains(id)) continue;
        shape.add(appearance.sliders[id], value);
    }
    // Clamping waits for the last slider: offsets of 0.8 and then -0.5 end at 1.3, while a clamp
    // in between would give 1.5 and then 1.0.
    shape.height = std::clamp(shape.height, MIN_SCALE, MAX_SCALE);
    for (auto& [name, s] : shape.bones) {
        s.x = clamp_scale(s.x);
        s.y = clamp_scale(s.y);
        s.z = clamp_scale(s.z);
    }
    return shape;
}

std::string BodyShape::key() const {
    std::string out;
    for (const auto& [name, s] : bones) {  // std::map: ascending name order
        // A bone back at neutral is left out, so it reads the same as a bone with no entry. The
        // height is not part of the text.
        if (near_one(s.x) && near_one(s.y) && near_one(s.z)) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, ":%.4f,%.4f,%.4f", static_cast<double>(s.x), static_cast<double>(s.y),
                      static_cast<double>(s.z));
        if (!out.empty()) out += ';';
        out += name;
        out += buf;
    }
    return out;
}

}  // namespace virla
