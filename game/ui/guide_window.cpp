/*
 * Builds the guide book once and refills its single page view whenever a page is chosen. Opening
 * normally travels over the event bus: the toggle action or a clicked hint emits guide_opened,
 * which reaches open_at, and that picks the page, opens the layer and ends in show_page. Tabs,
 * page buttons and the left and right actions end there too, since show_page is what brings the
 * pressed tab, the texts and the button states in line with page_. Opening hides the first-steps
 * hints and closing shows them again, so the two have to stay paired.
 */
#include "game/ui/guide_window.h"

#include <algorithm>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/audio/audio_streams.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound_player.h"
#include "engine/scene/node3d.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/services/event_bus.h"
#include "game/services/i18n.h"
#include "game/services/settings.h"
#include "game/ui/guide_pages.h"
#include "game/ui/hints.h"
#include "game/style/ui_theme.h"
#include "game/style/hud_kit.h"

namespace virla {

namespace {

// One book sound at a time, at −6 dB on the effects bus.
void play_book_sound(const char* path) {
    AudioMixer* mixer = AudioMixer::main();
    if (!mixer) return;
    // Players are made on the first use of a path and kept for the life of the process; the map is
    // never deleted, so none of their destructors run at exit. Entries are never erased either,
    // which is what lets last stay a plain pointer.
    static std::map<std::string, std::unique_ptr<SoundPlayer>>* players =
        new std::map<std::string, std::unique_ptr<SoundPlayer>>();
    static SoundPlayer* last = nullptr;
    auto it = players->find(path);
    if (it == players->end()) {
        AudioSamplePtr sample = AudioStreams::load(path);
        // A failed load leaves no entry in the map, so the next call for this path tries again.
        if (!sample) return;
        auto pool = std::make_shared<SoundPool>();
        pool->add(sample);
        auto player = std::make_unique<SoundPlayer>(mixer, pool);
        player->bus = Settings::BUS_EFFECTS;
        player->volume_db = -6.0f;
        it = players->emplace(path, std::move(player)).first;
    }
    // Only a different sound is cut off here; the same path twice in a row just gets another
    // play() on its player.
    if (last && last != it->second.get()) last->stop();
    it->second->play();
    last = it->second.get();
}

}  // namespace

GuideWindow::GuideWindow() : WindowLayer("GuideWindow", LAYER) { cancel_pass = CancelPass::NONE; }

// The listener is told before playback is tried, so it hears the request even when there is no
// mixer or the sample does not load.
void GuideWindow::play_(const char* sound) {
    if (sound_played) sound_played(sound);
    play_book_sound(sound);
}

void GuideWindow::ready() {
    build_();
    root()->hide();
    // The node tree owns the FirstSteps and hints_ only borrows it. Until this line it is null,
    // which is why the other methods test it.
    hints_ = add_child(std::make_unique<FirstSteps>());
    hints_->player = player.get();
    if (EventBus::instance)
        EventBus::instance->guide_opened.connect(this, [this](const std::string& topic) { open_at(topic); });
    // By the time this runs, the creator of the window may have set player after ready(), so the
    // reference is copied again before start().
    call_deferred([this] {
        hints_->player = player.get();
        hints_->start();
        if (UiTheme::dev_arg("open") == "guide") {
            // A page name that is not found gives -1, which max turns into 0, the first page. The
            // empty topic then lets open_at keep the page set here.
            const int at = GuidePages::page_index(UiTheme::dev_arg("page"));
            page_ = std::max(at, 0);
            open_at("");
        }
    });
}

// Runs once, for whichever of ready(), open_at() or show_page() comes first, and sets the widget
// pointers that show_page() fills. Window title, tab and button labels are translated only here,
// while a page's title, body and tip are translated at each show_page().
void GuideWindow::build_() {
    if (built_) return;
    built_ = true;
    Control* r = root();
    r->set_theme(UiTheme::theme());
    auto* book = r->make_child<PanelContainer>("Book");
    book->set_anchors_preset(LayoutPreset::CENTER);
    book->set_custom_minimum_size(glm::vec2(BOOK_W, BOOK_H));
    book->set_offset(SIDE_LEFT, -BOOK_W / 2.0f);
    book->set_offset(SIDE_RIGHT, BOOK_W / 2.0f);
    // Shifting top and bottom alike lifts the book 30 units above centre without changing its
    // height: with BOOK_H at 590 the offsets are -325 and 265, still 590 apart.
    book->set_offset(SIDE_TOP, -BOOK_H / 2.0f - 30.0f);
    book->set_offset(SIDE_BOTTOM, BOOK_H / 2.0f - 30.0f);
    book->set_mouse_filter(MouseFilter::STOP);
    book->add_theme_stylebox_override("panel", UiTheme::panel(Color(0.55f, 0.36f, 0.2f, 1.0f), UiTheme::WOOD_DARK, 12.0f, 3.0f));
    book_ = book;
    auto* column = book->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    auto* title = column->add_child(UiTheme::title_bar(
        I18n::t("Guía de la Virla"), "[" + GuidePages::key_name("toggle_guide") + "]", [this] { close_book(); }));
    hud::key_hint_follows(title, "toggle_guide", "");
    auto* cols = column->make_child<HBoxContainer>("Columns");
    cols->set_separation(12);
    cols->set_size_flags_vertical(SIZE_EXPAND_FILL);

    auto* left = cols->make_child<VBoxContainer>("Tabs");
    left->set_custom_minimum_size(glm::vec2(196.0f, 0.0f));
    left->set_separation(4);
    // The shared group makes the toggle buttons exclusive, so one tab at a time is pressed.
    auto group = std::make_shared<ButtonGroup>();
    for (std::size_t i = 0; i < GuidePages::PAGES.size(); ++i) {
        const auto& page = GuidePages::PAGES[i];
        auto* b = left->make_child<Button>("Tab" + std::to_string(i), I18n::t(page.title));
        b->set_toggle_mode(true);
        b->set_button_group(group);
        b->set_focus_mode(FocusMode::NONE);
        b->set_text_alignment(-1);
        b->set_font_size(14);
        b->set_icon(GuidePages::icon_image(page.icon, 22));
        const int index = static_cast<int>(i);
        b->pressed.connect(this, [this, index] {
            // Compared before show_page() overwrites page_. A click on the current tab is silent
            // but still refills the page and scrolls it to the top.
            if (index != page_) play_(PAGE_FLIP);
            show_page(index);
        });
        // Tabs are kept in the order of PAGES, because show_page() uses one index for both.
        tabs_.push_back(b);
    }
    // Takes the leftover height and so pushes the reset button to the bottom of the column.
    auto* spacer = left->make_child<Control>("Spacer");
    spacer->set_size_flags_vertical(SIZE_EXPAND_FILL);
    spacer->set_mouse_filter(MouseFilter::IGNORE);
    reset_ = left->make_child<Button>("Reset", I18n::t("Volver a ver las pistas"));
    reset_->set_flat(true);
    reset_->set_font_size(12);
    reset_->add_theme_color_override("font_color", UiTheme::PARCHMENT_DARK);
    reset_->tooltip_text = I18n::t("Los carteles de primeros pasos vuelven a aparecer");
    reset_->set_focus_mode(FocusMode::NONE);
    reset_->pressed.connect(this, [this] {
        if (hints_) hints_->reset();
        UiTheme::play("click");
    });

    auto* paper = cols->make_child<PanelContainer>("Paper");
    paper->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto paper_box = UiTheme::panel(Color(0.99f, 0.96f, 0.88f, 1.0f), UiTheme::WOOD, 6.0f, 1.0f);
    paper_box->shadow_size = 0.0f;
    paper_box->set_content_margin_all(14.0f);
    paper->add_theme_stylebox_override("panel", paper_box);
    auto* page_col = paper->make_child<VBoxContainer>("Page");
    page_col->set_separation(8);
    auto* header = page_col->make_child<HBoxContainer>("Header");
    header->set_separation(10);
    icon_ = header->make_child<TextureRect>("Icon");
    icon_->set_expand(true);
    icon_->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    icon_->set_custom_minimum_size(glm::vec2(48.0f));
    title_ = header->make_child<Label>("Title");
    title_->set_font_size(26);
    title_->set_font_color(UiTheme::WOOD_DARK);
    title_->set_vertical_alignment(VAlign::CENTER);
    title_->set_size_flags_vertical(SIZE_FILL);
    auto* rule = page_col->make_child<ColorRect>("Rule", UiTheme::GOLD);
    rule->set_custom_minimum_size(glm::vec2(0.0f, 2.0f));
    scroll_ = page_col->make_child<ScrollContainer>("Scroll");
    // The scroll area takes the spare height, which keeps the tip box and the page buttons at the
    // bottom however short the body is.
    scroll_->set_size_flags_vertical(SIZE_EXPAND_FILL);
    scroll_->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    body_ = scroll_->make_child<RichTextLabel>("Body");
    body_->set_font_size(15);
    body_->add_theme_constant_override("line_separation", 3);
    body_->add_theme_color_override("default_color", UiTheme::INK);
    body_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto* tip_box = page_col->make_child<PanelContainer>("TipBox");
    auto tip_style = UiTheme::panel(Color(0.86f, 0.94f, 0.8f, 1.0f), Color(0.5f, 0.68f, 0.4f, 1.0f), 6.0f, 1.0f);
    tip_style->shadow_size = 0.0f;
    tip_style->set_content_margin_all(8.0f);
    tip_box->add_theme_stylebox_override("panel", tip_style);
    tip_ = tip_box->make_child<RichTextLabel>("Tip");
    tip_->set_font_size(14);
    tip_->add_theme_color_override("default_color", Color(0.18f, 0.36f, 0.16f, 1.0f));
    tip_box_ = tip_box;
    auto* nav = page_col->make_child<HBoxContainer>("Nav");
    prev_ = nav->make_child<Button>("Prev", I18n::t("‹ Anterior"));
    prev_->set_custom_minimum_size(glm::vec2(110.0f, 0.0f));
    prev_->set_focus_mode(FocusMode::NONE);
    prev_->pressed.connect(this, [this] { turn(-1); });
    counter_ = nav->make_child<Label>("Counter");
    counter_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    counter_->set_horizontal_alignment(HAlign::CENTER);
    counter_->set_vertical_alignment(VAlign::CENTER);
    counter_->set_font_color(UiTheme::TEXT_MUTED);
    next_ = nav->make_child<Button>("Next", I18n::t("Siguiente ›"));
    next_->set_custom_minimum_size(glm::vec2(110.0f, 0.0f));
    next_->set_focus_mode(FocusMode::NONE);
    next_->pressed.connect(this, [this] { turn(1); });
}

// A topic that names no page keeps the page last shown, so the book reopens where it was left.
// While the book is already open, a topic only changes the page, without sound or log line.
void GuideWindow::open_at(const std::string& topic) {
    build_();
    if (int at = GuidePages::page_index(topic); at >= 0) page_ = at;
    if (!is_open()) {
        WindowLayer::open();
        if (hints_) hints_->hide();
        play_(BOOK_OPEN);
        log::info(strf("[ui] guía abierta (%s)", {GuidePages::PAGES[static_cast<std::size_t>(page_)].id}));
    }
    show_page(page_);
}

// The early return keeps a second close from playing the sound again.
void GuideWindow::close_book() {
    if (!is_open()) return;
    WindowLayer::close();
    if (hints_) hints_->show();
    play_(BOOK_CLOSE);
}

void GuideWindow::show_page(int index) {
    build_();
    const int count = static_cast<int>(GuidePages::PAGES.size());
    // An index out of range lands on the nearest end: with nine pages, -1 gives 0 and 12 gives 8.
    page_ = std::clamp(index, 0, count - 1);
    const auto& page = GuidePages::PAGES[static_cast<std::size_t>(page_)];
    // Set without a signal, so marking a tab cannot run its handler and come back into this
    // method.
    for (int i = 0; i < count; ++i) tabs_[static_cast<std::size_t>(i)]->set_pressed_no_signal(i == page_);
    icon_->set_texture(GuidePages::icon(page));
    title_->set_text(I18n::t(page.title));
    // Translation comes first, while the placeholders are still in the text; fill() then replaces
    // them in the translated result.
    body_->set_text(GuidePages::fill(GuidePages::translated(page.text)));
    scroll_->set_scroll_vertical(0.0f);
    tip_box_->set_visible(!page.tip.empty());
    // A page without a tip leaves the previous text in the box, which is hidden by then.
    if (!page.tip.empty()) tip_->set_text(GuidePages::fill(I18n::t(page.tip)));
    prev_->set_disabled(page_ == 0);
    next_->set_disabled(page_ == count - 1);
    counter_->set_text(strf("%d / %d", {page_ + 1, count}));
}

void GuideWindow::turn(int step) {
    // At either end the clamp gives back the current page and the method returns before the flip
    // sound: from page 0, a step of -1 is clamped to 0. The left and right actions rely on this,
    // as they do not go through the disabled buttons.
    const int target = std::clamp(page_ + step, 0, static_cast<int>(GuidePages::PAGES.size()) - 1);
    if (target == page_) return;
    play_(PAGE_FLIP);
    show_page(target);
}

void GuideWindow::unhandled_input(InputEvent& ev) {
    // The toggle is the one action handled while the book is closed. Opening goes over the bus so
    // that other listeners of guide_opened hear it too; the window's own connection then calls
    // open_at().
    if (ev.is_action_pressed("toggle_guide")) {
        if (is_open())
            close_book();
        else if (EventBus::instance)
            EventBus::instance->guide_opened.emit("");
        else
            open_at("");
        ev.consumed = true;
    } else if (is_open() && is_cancel(ev) && ev.pressed && !ev.echo) {
        // Only a first press gets here, not a release or a key repeat.
        close_book();
        ev.consumed = true;
    } else if (is_open() && ev.is_action_pressed("ui_left")) {
        turn(-1);
        // Consumed even on the first page, where turn() does nothing, so the press goes no further
        // while the book is open.
        ev.consumed = true;
    } else if (is_open() && ev.is_action_pressed("ui_right")) {
        turn(1);
        ev.consumed = true;
    }
}

}  // namespace virla
