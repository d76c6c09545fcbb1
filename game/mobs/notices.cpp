/*
 * Shows short banners for nightfall, dawn, and bosses appearing or falling. A shared base builds
 * one hidden banner with a title and a detail line, and runs its timed animation; the two notices
 * set texts and colours and then start it. Event bus signals trigger them, and a new message takes
 * over the same banner instead of queueing. build_ must run before anything is shown, which is why
 * both call it first in ready().
 */
#include "game/mobs/notices.h"

#include "core/util/format.h"
#include "engine/ui/label.h"
#include "game/style/hud_kit.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_night.h"
#include "game/services/event_bus.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {
// NightNotice replaces this outline whenever it shows a message, while BossNotice keeps it.
const Color BOSS_OUTLINE{0.1f, 0.03f, 0.12f, 1.0f};
}

NoticeLayer::NoticeLayer(std::string name, glm::vec2 size, float height_share)
    : CanvasLayer(std::move(name), 3), size_(size), height_share_(height_share) {}

void NoticeLayer::build_() {
    auto* root = hud::add_full(this, "Root");
    root->set_theme(UiTheme::theme());
    banner_ = root->make_child<Control>("Banner");
    banner_->set_mouse_filter(MouseFilter::IGNORE);
    // Equal left and right anchors, and equal top and bottom ones, reduce the anchor area to a
    // point, so the offsets alone set the size. For 660 x 80 at a share of 0.2 they run from -330
    // to 330 and from -40 to 40 around a point 20% down the parent.
    banner_->set_anchor(SIDE_LEFT, 0.5f);
    banner_->set_anchor(SIDE_RIGHT, 0.5f);
    banner_->set_anchor(SIDE_TOP, height_share_);
    banner_->set_anchor(SIDE_BOTTOM, height_share_);
    banner_->set_offset(SIDE_LEFT, -size_.x * 0.5f);
    banner_->set_offset(SIDE_RIGHT, size_.x * 0.5f);
    banner_->set_offset(SIDE_TOP, -size_.y * 0.5f);
    banner_->set_offset(SIDE_BOTTOM, size_.y * 0.5f);
    // Puts the pivot in the middle, so the opening scale animation grows from the centre and not
    // from a corner.
    banner_->set_pivot_offset(size_ * 0.5f);
    auto* title_box = hud::add_full(banner_, "TitleBox");
    // The title takes the top 64% and the detail runs from 60% to 92%. On an 80 high banner that
    // is 0-51.2 and 48-73.6, a slight overlap.
    title_box->set_anchor(SIDE_BOTTOM, 0.64f);
    title_ = title_box->make_child<Label>("Title");
    hud::title(*title_, 30, UiTheme::HUD_TEXT, BOSS_OUTLINE);
    auto* detail_box = hud::add_full(banner_, "DetailBox");
    detail_box->set_anchor(SIDE_TOP, 0.6f);
    detail_box->set_anchor(SIDE_BOTTOM, 0.92f);
    detail_ = hud::add_label(detail_box, "Detail", 15, UiTheme::HUD_TEXT);
    detail_->set_outline(4, UiTheme::HUD_OUTLINE);
    detail_->set_anchors_preset(LayoutPreset::FULL_RECT);
    detail_->set_horizontal_alignment(HAlign::CENTER);
    detail_->set_vertical_alignment(VAlign::CENTER);
    banner_->hide();
}

void NoticeLayer::show_(double hold) {
    hold_ = hold;
    Control* b = banner_;
    b->show();
    b->set_opacity(0.0f);
    b->set_scale(glm::vec2(1.08f, 0.7f));
    // A tween left from an earlier message would go on to fade and hide the banner in the middle
    // of the new one.
    if (tween_) tween_->kill();
    tween_ = b->create_tween();
    // Tweeners run side by side until chain() makes the next wait. Opacity (0.4 s) and scale (0.5
    // s) start together, then come the hold and a 0.9 s fade, so a hold of 3 would take 4.4 s in
    // total.
    tween_->set_parallel(true);
    tween_->tween_float([b] { return b->opacity(); }, [b](float a) { b->set_opacity(a); }, 1.0f, 0.4);
    tween_->tween_vec2([b] { return b->scale(); }, [b](glm::vec2 s) { b->set_scale(s); }, glm::vec2(1.0f), 0.5)
        .ease(Ease::OUT_BACK);
    tween_->chain();
    tween_->tween_interval(hold);
    tween_->chain();
    tween_->tween_float([b] { return b->opacity(); }, [b](float a) { b->set_opacity(a); }, 0.0f, 0.9);
    tween_->chain();
    // Hiding waits for the fade to end, so the banner does not vanish abruptly.
    tween_->tween_callback([b] { b->hide(); });
}

NightNotice::NightNotice(std::string name) : NoticeLayer(std::move(name), {660.0f, 80.0f}, 0.2f) {}

void NightNotice::ready() {
    build_();
    auto night = hud::ribbon(Color(0.24f, 0.02f, 0.06f, 0.84f), Color(0.95f, 0.32f, 0.3f, 1.0f));
    auto dawn = hud::ribbon(Color(0.2f, 0.13f, 0.05f, 0.78f), Color(1.0f, 0.8f, 0.45f, 1.0f));
    night_ribbon_ = banner_->add_child(std::move(night));
    dawn_ribbon_ = banner_->add_child(std::move(dawn));
    // Added after the text boxes, the ribbons are moved ahead of them in child order so that they
    // lie behind the text.
    banner_->move_child(night_ribbon_, 0);
    banner_->move_child(dawn_ribbon_, 1);
    if (EventBus* bus = EventBus::instance) {
        bus->night_fell.connect(this, [this] { show_night(); });
        bus->dawn_broke.connect(this, [this] { show_dawn(); });
    }
}

void NightNotice::show_night() {
    // MobNight sets this pointer only after creating the notice, so it is tested at showing time
    // and not in ready().
    if (!night) return;
    title_->set_text(I18n::t(night->notice));
    detail_->set_text(I18n::t(night->notice_detail));
    title_->set_font_color(Color(1.0f, 0.8f, 0.76f, 1.0f));
    title_->set_outline(5, Color(0.3f, 0.02f, 0.05f, 1.0f));
    night_ribbon_->show();
    dawn_ribbon_->hide();
    show_(STAY);
}

void NightNotice::show_dawn() {
    if (!night) return;
    title_->set_text(I18n::t(night->dawn_notice));
    detail_->set_text(I18n::t(night->dawn_detail));
    title_->set_font_color(Color(1.0f, 0.93f, 0.74f, 1.0f));
    title_->set_outline(5, Color(0.35f, 0.2f, 0.04f, 1.0f));
    dawn_ribbon_->show();
    night_ribbon_->hide();
    // Dawn holds for 60% of the nightfall time.
    show_(0.6 * STAY);
}

BossNotice::BossNotice(std::string name) : NoticeLayer(std::move(name), {720.0f, 80.0f}, 0.3f) {}

void BossNotice::ready() {
    build_();
    if (EventBus* bus = EventBus::instance) {
        bus->boss_spawned.connect(this, [this](Node* n) { show_spawned(n); });
        bus->boss_killed.connect(this, [this](Node* n) { show_killed(n); });
    }
}

void BossNotice::recolor_(const Color& aura) {
    // The colours differ from boss to boss, so a new ribbon is built for each notice. The old one
    // is freed first, or ribbons would pile up under the banner.
    if (ribbon_) ribbon_->free_now();
    auto r = hud::ribbon(UiTheme::at_alpha(UiTheme::darkened(aura, 0.82f), 0.86f), UiTheme::lightened(aura, 0.15f));
    ribbon_ = banner_->add_child(std::move(r));
    banner_->move_child(ribbon_, 0);
    title_->set_font_color(UiTheme::lightened(aura, 0.6f));
}

void BossNotice::show_spawned(Node* boss) {
    auto* mob = dynamic_cast<Mob*>(boss);
    // A node that is not a mob leaves the current banner untouched.
    if (!mob) return;
    recolor_(mob->aura_color);
    // The pattern is translated before the name goes in, so the lookup key stays the same for
    // every boss.
    title_->set_text(strf(I18n::t("¡Despertó %s!"), {mob->display_name}));
    // Any rank other than "super" is shown as a plain boss, an empty one included.
    const std::string rank = mob->boss_rank == "super" ? I18n::t("Súper jefe") : I18n::t("Jefe");
    detail_->set_text(strf(I18n::t("%s · Nivel %d"), {rank, std::to_string(mob->level)}));
    show_(STAY);
}

void BossNotice::show_killed(Node* boss) {
    auto* mob = dynamic_cast<Mob*>(boss);
    if (!mob) return;
    // Reads the fallen mob's fields directly, so boss_killed must be emitted while the object
    // still exists.
    recolor_(mob->aura_color);
    title_->set_text(strf(I18n::t("Cayó %s"), {mob->display_name}));
    detail_->set_text(I18n::t("Dejó su botín en el piso"));
    show_(STAY);
}

}  // namespace virla
