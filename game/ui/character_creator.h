#pragma once
// The character creator of the main menu: name, body kind, sex, shape sliders and the
// tuft, fur, pattern and eyes carousels, "Al azar", "Volver" and "Crear". It edits a
// draft character and announces every change; it knows nothing of slots or files.
// Its class-wide primary-button look is the game's call-to-action style.
#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/character_state.h"
#include "engine/ui/control.h"

namespace virla {

class AppearanceDef;
class Button;
class HSlider;
class Label;
class LineEdit;
class GameState;

class CharacterCreator : public Control {
public:
    static constexpr std::array<const char*, 12> CAT_NAMES = {"Miso",  "Tofu",    "Pelusa", "Bigotes",  "Canela", "Mochi",
                                                              "Garbanzo", "Fideo", "Ñoqui", "Pimienta", "Bombón", "Ovillo"};
    static constexpr int NAME_LIMIT = 16;
    static constexpr const char* START_BODY = "gatito";
    static constexpr double RANDOM_SHAPE = 0.7;
    static constexpr std::array<const char*, 4> CAROUSEL_KINDS = {"tuft", "fur", "pattern", "eyes"};
    struct KindInfo {
        const char* kind;
        const char* caption;  // marked text
        double closeness;     // preview camera: 0 whole body, 1 closest
    };
    static const std::array<KindInfo, 5> KIND_INFO;
    static const KindInfo* kind_info(std::string_view kind);

    // The game's primary look: a gold box with a dark wood border (lighter when
    // hovered, darker when pressed) and text size 19 (a size set later wins).
    static void primary(Button& button);

    // `looks` is the appearance data and `state` makes fresh characters (both read, not owned).
    CharacterCreator(const AppearanceDef* looks, const GameState* state, unsigned seed = std::random_device{}());

    // --- Signals ---
    Signal<const CharacterState&> changed;
    Signal<const CharacterState&> confirmed;
    Signal<> cancelled;
    Signal<double> zoom_requested;

    // Prepares and shows the form for a new character of the body kind; `taken` are the
    // names in use; a preset fills name, body, looks and shape.
    void open(const std::string& appearance, const std::vector<std::string>& taken, const CharacterState* preset = nullptr);

    // --- What the form does (the controls call these; tests too) ---
    void set_body(const std::string& appearance, const CharacterState* preset = nullptr);
    void choose(const std::string& kind, const std::string& option);
    // One step of a carousel kind through the options that fit (wrapping).
    void step(const std::string& kind, int direction);
    // The options of a kind that fit the draft now, in the data's order.
    std::vector<std::string> fitting(const std::string& kind) const;
    void set_slider(const std::string& slider, double value);
    void randomize();
    void confirm();
    void cancel();

    const CharacterPtr& draft() const { return draft_; }
    const std::string& suggestion() const { return suggestion_; }
    const std::string& error_text() const;
    bool error_shown() const;
    LineEdit* name_field() const { return name_; }
    Button* create_button() const { return create_; }
    Button* back_button() const { return back_; }
    Button* random_button() const { return random_; }
    HSlider* slider(const std::string& id) const;
    Label* carousel_label(const std::string& kind) const;
    Label* weapon_line() const { return weapon_; }

protected:
    void process(double delta) override;

private:
    struct Carousel {
        Control* section = nullptr;
        Label* caption = nullptr;
        Label* name = nullptr;
        Control* dot = nullptr;
    };
    void build_();
    void refresh_();
    void new_suggestion_();
    void emit_changed_();
    void show_error_(const std::string& text);
    void cue_(const char* cue);
    bool fits_(const std::string& kind, const std::string& id) const;
    std::vector<std::string> option_ids_(const std::string& kind) const;

    const AppearanceDef* looks_;
    const GameState* state_;
    std::mt19937 rng_;
    CharacterPtr draft_;
    std::string body_ = "-";
    std::vector<std::string> taken_;
    std::string suggestion_;
    bool slider_dirty_ = false;

    LineEdit* name_ = nullptr;
    Label* error_ = nullptr;
    Label* weapon_ = nullptr;
    Button* create_ = nullptr;
    Button* back_ = nullptr;
    Button* random_ = nullptr;
    Control* body_row_ = nullptr;
    Control* sex_section_ = nullptr;
    Label* sex_caption_ = nullptr;
    Control* sliders_box_ = nullptr;
    std::map<std::string, Button*> body_buttons_;
    std::map<std::string, Button*> sex_buttons_;
    std::map<std::string, Carousel> carousels_;
    std::map<std::string, std::pair<Control*, HSlider*>> sliders_;
};

}  // namespace virla
