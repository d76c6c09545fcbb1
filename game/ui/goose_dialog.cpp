/*
 * Shows one joke question on its own canvas layer and reports to its listeners how the player left
 * it. Control runs from ask(), which fills the panel, through a button press to answer(), which
 * shows the reply and starts a timer, and ends in finish_(). Closing by title bar or key goes
 * straight to finish_(). The flag done_ and the timer are the shared state: together they make
 * sure that one answer counts and that one of the two signals is sent, once.
 */
#include "game/ui/goose_dialog.h"

#include <random>

#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/timer.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/rich_text.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"
#include "game/world/goose_event.h"

namespace virla {

// No right answer is stored, since answer() ignores the choice. The strings stay as marked source
// text and are translated when ask() and answer() show them, so they follow the language in use at
// that moment.
const std::array<GooseDialog::Question, 6> GooseDialog::QUESTIONS = {{
    {I18n::mark("¿Qué pesa más: un kilo de plumas o un kilo de ganso?"),
     {I18n::mark("Las plumas"), I18n::mark("El ganso"), I18n::mark("Pesan igual")},
     I18n::mark("¡Ninguno! Lo que pesa es tu conciencia por no traerme pan. ¡RAMPAGE!")},
    {I18n::mark("Si un ganso grazna en el bosque y nadie lo oye, ¿grazna?"),
     {I18n::mark("Sí"), I18n::mark("No"), I18n::mark("Depende del ganso")},
     I18n::mark("Grazna, y además te persigue. Siempre te persigue. ¡RAMPAGE!")},
    {I18n::mark("¿Cuántos gansos hacen falta para cambiar una lamparita?"),
     {I18n::mark("Uno"), I18n::mark("Tres"), I18n::mark("Ninguno")},
     I18n::mark("Ninguno: los gansos preferimos la oscuridad para atacar tobillos. ¡RAMPAGE!")},
    {I18n::mark("¿De qué color es el caballo blanco del ganso?"),
     {I18n::mark("Blanco"), I18n::mark("Gris"), I18n::mark("Los gansos no tienen caballo")},
     I18n::mark("Color ganso. Y ahora viene galopando hacia vos. ¡RAMPAGE!")},
    {I18n::mark("¿Por qué cruzó el ganso el camino?"),
     {I18n::mark("Para llegar al otro lado"), I18n::mark("Porque sí"), I18n::mark("Para buscar pan")},
     I18n::mark("Para morderte del otro lado también. ¡RAMPAGE!")},
    {I18n::mark("Si tengo tres panes y me das dos, ¿cuántos panes tengo?"),
     {I18n::mark("Cinco"), I18n::mark("Tres"), I18n::mark("Uno")},
     I18n::mark("Cero: me los comí mientras contabas. ¡Y tengo hambre de más! ¡RAMPAGE!")},
}};

// Puts a handler in the static hook of GooseEvent. The signals are connected before ask() runs,
// and the dialog becomes a child of the event.
void GooseDialog::install() {
    GooseEvent::open_question = [](GooseEvent& event) {
        auto* dialog = event.add_child(std::make_unique<GooseDialog>());
        // The handlers hold a weak reference, so a signal that comes when the event is gone does
        // nothing instead of using a dangling pointer.
        WeakRef<GooseEvent> ev(&event);
        dialog->answered.connect(&event, [ev] {
            if (GooseEvent* e = ev.get()) e->question_answered();
        });
        dialog->closed.connect(&event, [ev] {
            if (GooseEvent* e = ev.get()) e->question_closed();
        });
        dialog->ask(-1);
        return true;
    };
}

GooseDialog::GooseDialog() : CanvasLayer("GooseDialog", LAYER) {}

// The timer's callback captures `this`. Without the cancel, a dialog destroyed during the reply
// pause could still be called by it.
GooseDialog::~GooseDialog() {
    if (timer_) timer_->cancel();
}

void GooseDialog::ready() { build_(); }

// Runs from both ready() and ask(), whichever comes first. The flag keeps the second call from
// building another panel, and ask() can rely on text_ and answers_ being set.
void GooseDialog::build_() {
    if (built_) return;
    built_ = true;
    auto* centre = make_child<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    centre->set_mouse_filter(MouseFilter::IGNORE);
    centre->set_theme(UiTheme::theme());
    auto* panel = centre->make_child<PanelContainer>("Panel");
    panel->set_custom_minimum_size(glm::vec2(460.0f, 0.0f));
    panel->set_mouse_filter(MouseFilter::STOP);
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(10);
    title_ = column->add_child(UiTheme::title_bar(I18n::t("Ganso Loco"), "", [this] { close(); }));
    text_ = column->make_child<RichTextLabel>("Text");
    text_->set_font_size(18);
    text_->add_theme_color_override("default_color", UiTheme::WOOD_DARK);
    text_->set_custom_minimum_size(glm::vec2(436.0f, 0.0f));
    text_->set_mouse_filter(MouseFilter::IGNORE);
    answers_ = column->make_child<VBoxContainer>("Answers");
    answers_->set_separation(6);
}

void GooseDialog::ask(int index) {
    build_();
    // Any negative index means a random pick. Both ends of the distribution are included, hence
    // the size minus one: six questions give 0 to 5. The generator is static, so it is seeded
    // once.
    if (index < 0) {
        static std::mt19937 rng{std::random_device{}()};
        index = static_cast<int>(std::uniform_int_distribution<int>(0, static_cast<int>(QUESTIONS.size()) - 1)(rng));
    }
    // An index past the end falls back to the last question; 9 becomes 5.
    question_ = std::min(index, static_cast<int>(QUESTIONS.size()) - 1);
    const Question& q = QUESTIONS[static_cast<std::size_t>(question_)];
    text_->set_text(I18n::t(q.text));
    for (Button* b : buttons_) b->free_now();
    buttons_.clear();
    for (int i = 0; i < static_cast<int>(q.answers.size()); ++i) {
        auto* b = answers_->make_child<Button>("Answer" + std::to_string(i), I18n::t(q.answers[static_cast<std::size_t>(i)]));
        b->set_focus_mode(FocusMode::NONE);
        b->pressed.connect(this, [this, i] { answer(i); });
        buttons_.push_back(b);
    }
    UiTheme::play("click");
}

void GooseDialog::answer(int index) {
    (void)index;  // every answer gets the same joke
    if (done_ || timer_) return;
    // This usually runs inside the `pressed` signal of one of these buttons, so they are queued
    // for deletion. Freeing them at once, as ask() does, would destroy the sender while it is
    // still emitting.
    for (Button* b : buttons_) b->queue_free();
    buttons_.clear();
    text_->set_text("[b]" + I18n::t(QUESTIONS[static_cast<std::size_t>(question_)].reply) + "[/b]");
    UiTheme::play("level_up");
    if (SceneTree* t = tree()) timer_ = t->after(REPLY_SECONDS, this, [this] { finish_(true); });
}

// Closing during the reply pause also ends here: the timer is cancelled and `closed` is sent, not
// `answered`.
void GooseDialog::close() { finish_(false); }

void GooseDialog::finish_(bool was_answered) {
    if (done_) return;
    // Set before the signals go out, so a handler that calls close() returns at once and no second
    // signal follows.
    done_ = true;
    if (timer_) timer_->cancel();
    if (was_answered)
        answered.emit();
    else
        closed.emit();
    queue_free();
}

void GooseDialog::unhandled_input(InputEvent& ev) {
    if (done_) return;
    // The plain Escape key counts only when the input map has no "ui_cancel" action; otherwise the
    // player's binding decides.
    if (ev.is_action_pressed("ui_cancel") || (!InputMap::instance().has_action("ui_cancel") &&
                                              ev.is_key_pressed(key::ESCAPE))) {
        close();
        ev.consumed = true;
    }
}

}  // namespace virla
