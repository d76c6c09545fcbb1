#pragma once
// The options window: four pages of controls, each bound to one settings key and
// stored at once; the controls page rebinds keys by waiting for the next key press.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/io/config_file.h"
#include "engine/ui/window.h"

namespace virla {

class BaseButton;
class Button;
class CheckBox;
class HSlider;
class OptionButton;
class Settings;
class Label;

class OptionsWindow : public WindowLayer {
public:
    static constexpr float WIDTH = 620.0f;
    static constexpr float LABEL_WIDTH = 210.0f;
    static constexpr int LAYER = 10;
    static const std::array<const char*, 4> TABS;

    // One entry of a choice line: the label shown (translated) and the value stored.
    struct Choice {
        const char* label;
        ConfigValue value;
    };
    static const std::vector<Choice> QUALITY_CHOICES;
    static const std::vector<Choice> FPS_CHOICES;
    static const std::vector<Choice> SCALE_CHOICES;

    // The window of the current scene (null when none lives).
    static OptionsWindow* instance();
    // Creates the window in the running scene when it has none, stores the operation
    // to run before a language change, shows the first page and logs.
    static OptionsWindow* open(Node* from, std::function<void()> before_language = {});
    // A window is shown and waits for a key.
    static bool capturing();
    // Two settings values are the same choice: texts by text, numbers approximately.
    static bool same_value(const ConfigValue& a, const ConfigValue& b);

    // Uses Settings::instance when `settings` is null.
    explicit OptionsWindow(Settings* settings = nullptr);

    std::function<void()> before_language;

    // Stops waiting for a key, refreshes the key texts and hides the window.
    void close();
    // Shows one page and marks its tab, without running the tab's action.
    void _show_tab(int index);
    int shown_tab() const { return tab_; }

    const std::string& waiting() const { return waiting_; }
    // Makes an action wait for the next key press (what a key button does).
    void wait_for_key(const std::string& action);
    void refresh_keys();

    // The built controls, for the capture scenes and tests.
    BaseButton* tab_button(int index) const { return tabs_[static_cast<std::size_t>(index)]; }
    Control* page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    HSlider* slider(const std::string& key) const;
    Label* slider_value(const std::string& key) const;
    CheckBox* check_box(const std::string& key) const;
    OptionButton* choice(const std::string& key) const;
    Button* key_button(const std::string& action) const;
    Button* reset_keys_button() const { return reset_; }
    Button* language_button() const { return language_; }
    TitleBar* title() const { return title_; }

protected:
    void ready() override;
    void input(InputEvent& event) override;

private:
    void build_();
    void slider_line_(Control* page, const char* text, const std::string& key);
    void check_line_(Control* page, const char* text, const std::string& key);
    void choice_line_(Control* page, const char* text, const std::string& key, const std::vector<Choice>& choices);
    void build_keys_(Control* page);
    void open_language_();
    ConfigValue value_(const std::string& key) const;

    Settings* settings_;
    bool built_ = false;
    int tab_ = 0;
    std::string waiting_;
    std::array<BaseButton*, 4> tabs_{};
    std::array<Control*, 4> pages_{};
    std::map<std::string, HSlider*> sliders_;
    std::map<std::string, Label*> slider_values_;
    std::map<std::string, CheckBox*> checks_;
    std::map<std::string, OptionButton*> choices_;
    std::vector<std::pair<std::string, Button*>> key_buttons_;
    Button* reset_ = nullptr;
    Button* language_ = nullptr;
    TitleBar* title_ = nullptr;
};

}  // namespace virla
