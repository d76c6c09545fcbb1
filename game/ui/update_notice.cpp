/*
 * Shows a card announcing a newer version, with a drawn badge, two lines of text, a download
 * button and a close button. The constructor builds the row and connects the buttons, and ready()
 * then plays the entrance from a faded, shrunken state. download() leaves the card open and may
 * run again. close() takes effect once: it locks the card, tells its listeners and, inside the
 * tree, fades out before queueing the deletion.
 */
#include "game/ui/update_notice.h"

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/services/i18n.h"
#include "game/ui/character_creator.h"
#include "game/ui/touch_controls.h"
#include "game/style/ui_theme.h"

namespace virla {

UpdateNotice::Badge::Badge() : Control("Badge") { set_mouse_filter(MouseFilter::IGNORE); }

// Every shape is sized from r or u, so the badge scales with the control. The 1.5 taken off r
// leaves room for the outline, which is 2 wide and so reaches 1 past r. A 34 pixel badge gives r =
// 15.5 and u = 7.75.
void UpdateNotice::Badge::draw(Canvas& canvas) {
    const glm::vec2 c = size() * 0.5f;
    const float r = std::min(size().x, size().y) * 0.5f - 1.5f;
    const float u = r / 2.0f;
    // The offset keeps the centre still while the badge scales: with c = 17 and pop_ = 0.6 it is
    // 6.8, and 0.6 * 17 + 6.8 is 17 again.
    canvas.push_transform(Xform2{c - c * pop_, glm::vec2(pop_)});
    canvas.draw_circle(c, r, UiTheme::GOLD);
    canvas.draw_arc(c, r, 0.0f, 6.2831853f, UiTheme::WOOD_DARK, 2.0f);
    const glm::vec2 tip = c + glm::vec2(0.0f, 0.35f * u);
    canvas.draw_line(c + glm::vec2(0.0f, -1.05f * u), tip, UiTheme::WOOD_DARK, 2.6f);
    canvas.draw_polyline({tip + glm::vec2(-0.55f * u, -0.55f * u), tip, tip + glm::vec2(0.55f * u, -0.55f * u)},
                         UiTheme::WOOD_DARK, 2.6f);
    // Bottom of the tray, 0.6 u below the arrow's tip so that the two stay apart.
    const float b = c.y + 0.95f * u;
    canvas.draw_polyline({{c.x - 0.85f * u, b - 0.4f * u}, {c.x - 0.85f * u, b}, {c.x + 0.85f * u, b},
                          {c.x + 0.85f * u, b - 0.4f * u}},
                         UiTheme::WOOD_DARK, 2.2f);
    canvas.pop_transform();
}

std::unique_ptr<UpdateNotice> UpdateNotice::create(const VersionInfo& info) {
    return std::make_unique<UpdateNotice>(info);
}

UpdateNotice::UpdateNotice(VersionInfo info) : PanelContainer("UpdateNotice"), info_(std::move(info)) {
    // A default only: the member is public, so a caller can replace it after construction.
    open_page = [](const std::string& url) { return platform::open_url(url); };
    const bool touch = TouchControls::wanted();
    set_theme(UiTheme::theme());
    auto card = UiTheme::panel(UiTheme::PARCHMENT, UiTheme::darkened(UiTheme::GOLD, 0.25f), 10.0f, 2.0f);
    card->border_width[SIDE_LEFT] = 6.0f;
    card->content_margin = {12.0f, 6.0f, 6.0f, 6.0f};
    add_theme_stylebox_override("panel", card);

    auto* row = make_child<HBoxContainer>("Row");
    row->set_separation(10);
    badge_ = row->make_child<Badge>();
    badge_->set_custom_minimum_size(glm::vec2(touch ? 40.0f : 34.0f));
    badge_->set_size_flags_vertical(SIZE_SHRINK_CENTER);

    auto* texts = row->make_child<VBoxContainer>("Texts");
    texts->set_separation(-2);
    texts->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    auto* title = texts->make_child<Label>("Title", strf(I18n::t("Hay una versión nueva: %s"), {info_.version}));
    title->set_font_size(touch ? 18 : 16);
    title->set_font_color(UiTheme::WOOD_DARK);
    auto* own = texts->make_child<Label>("Own", strf(I18n::t("Tenés la %s."), {VersionCheck::current()}));
    own->set_font_size(touch ? 14 : 12);
    own->set_font_color(UiTheme::INK_SOFT);

    download_ = row->make_child<Button>("Download", I18n::t("Descargar"));
    CharacterCreator::primary(*download_);
    download_->set_font_size(touch ? 18 : 15);
    download_->set_custom_minimum_size(touch ? glm::vec2(120.0f, 48.0f) : glm::vec2(108.0f, 34.0f));
    download_->set_focus_mode(FocusMode::NONE);
    download_->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    download_->pressed.connect(this, [this] {
        UiTheme::play("click");
        download();
    });

    close_ = row->make_child<Button>("Close", "\u00d7");
    close_->set_flat(true);
    close_->tooltip_text = I18n::t("Cerrar");
    close_->set_custom_minimum_size(touch ? glm::vec2(48.0f, 48.0f) : glm::vec2(30.0f, 34.0f));
    close_->set_font_size(touch ? 30 : 22);
    close_->set_focus_mode(FocusMode::NONE);
    close_->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    // Each of these states gets an empty box, so the theme's button background does not appear
    // behind the cross; the font colours below mark hover and press instead.
    for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"})
        close_->add_theme_stylebox_override(s, StyleBox::empty());
    close_->add_theme_color_override("font_color", UiTheme::INK_SOFT);
    close_->add_theme_color_override("font_hover_color", UiTheme::WOOD_DARK);
    close_->add_theme_color_override("font_pressed_color", UiTheme::WOOD_DARK);
    close_->pressed.connect(this, [this] {
        UiTheme::play("click");
        close();
    });
}

// The start values are set before the tweens run, so the card does not flash at full opacity
// first. parallel() joins the pop to the fade; without it the pop would wait out the 0.4 s.
// OUT_BACK carries the badge a little past 1.0 before it settles.
void UpdateNotice::ready() {
    set_opacity(0.0f);
    badge_->set_pop(0.6f);
    auto tween = create_tween();
    tween->tween_float([this](float a) { set_opacity(a); }, 0.0f, 1.0f, 0.4);
    tween->parallel();
    tween->tween_float([this](float p) { badge_->set_pop(p); }, 0.6f, 1.0f, 0.45).ease(Ease::OUT_BACK);
}

// An info without a page falls back to the general one. An empty open_page is turned into an error
// text, since calling an empty std::function throws. A failure is only logged.
void UpdateNotice::download() {
    const std::string page = info_.page.empty() ? VersionCheck::PAGE() : info_.page;
    log::info(strf("[version] abriendo la página de descargas: %s", {page}));
    const std::string err = open_page ? open_page(page) : std::string("no hay navegador");
    if (!err.empty()) log::info(strf("[version] no se pudo abrir %s (%s)", {page, err}));
}

// The flag makes a second call do nothing, so closed is emitted once. The signal goes out before
// the tree check, so listeners also hear it from a card outside the tree, which is neither faded
// nor freed here.
void UpdateNotice::close() {
    if (closing_) return;
    closing_ = true;
    download_->set_disabled(true);
    close_->set_disabled(true);
    set_mouse_filter(MouseFilter::IGNORE);
    closed.emit();
    if (!is_inside_tree()) return;
    auto tween = create_tween();
    // The getter makes the fade start from the current opacity, which may be below 1 if the card
    // is closed early.
    tween->tween_float([this] { return opacity(); }, [this](float a) { set_opacity(a); }, 0.0f, 0.2);
    tween->tween_callback([this] { queue_free(); });
}

}  // namespace virla
