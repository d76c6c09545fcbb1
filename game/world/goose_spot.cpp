/*
 * Builds the goose, its name label and the "!" as children the first time it enters the tree, then
 * moves the mark up and down each frame. Using the point passes on to the goose event, if that
 * event still exists.
 */
#include "game/world/goose_spot.h"

#include <cmath>

#include "engine/render/nodes.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"
#include "game/world/goose_event.h"

namespace virla {

GooseSpot::GooseSpot(std::string name) : InteractArea(std::move(name), REACH, Shape3D::capsule(0.7f, 2.0f), 1.0f) {
    set_meta("goose_spot");
}

void GooseSpot::enter_tree() {
    InteractArea::enter_tree();
    // The name label doubles as the sign that the children exist: entering the tree again stops
    // here instead of adding a second set.
    if (name_) return;
    if (std::unique_ptr<Node3D> m = GooseEvent::make_model(HEIGHT)) {
        m->set_name("Goose");
        model_ = add_child(std::move(m));
    }
    name_ = add_name_label(I18n::t("Ganso Loco"), NAME, HEIGHT + 0.35f);
    auto mark = UiTheme::world_label("!", MARK, HEIGHT + 0.8f);
    mark->set_name("Mark");
    mark->set_font_size(72);
    mark_ = add_child(std::move(mark));
}

void GooseSpot::process(double delta) {
    t_ += delta;
    // Between 0.8 and 1.0 m above the goose, 0.35 s each way on a sine ease.
    const double phase = std::fmod(t_, 0.7) / 0.7;
    const float lift = 0.2f * static_cast<float>(0.5 - 0.5 * std::cos(phase * 2.0 * M_PI));
    if (mark_) mark_->set_position({0.0f, HEIGHT + 0.8f + lift, 0.0f});
}

void GooseSpot::interact() {
    if (GooseEvent* e = event.get()) e->talk();
}

}  // namespace virla
