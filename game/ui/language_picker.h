#pragma once
// The full-screen language chooser: one button per language; choosing stores the
// language and rebuilds the current scene in it.
#include <functional>
#include <string>

#include "engine/ui/control.h"

namespace virla {

class Button;

class LanguagePicker : public Control {
public:
    // Rebuilds the running scene (set by the program; the picker only asks for it).
    static inline std::function<void(Node* from)> reload_scene;

    // A picker added to `parent`: closable unless it is the first time; `before`
    // runs before the scene is rebuilt.
    static LanguagePicker* open(Node* parent, bool first_time, std::function<void()> before = {});

    explicit LanguagePicker(bool closable = true);

    std::function<void()> before_reload;
    bool closable() const { return closable_; }
    // The language the picker highlights: the current one once chosen, else the system's.
    static std::string highlighted();

    // The button of a language code, and "Volver" (null when not closable).
    Button* language_button(const std::string& code) const;
    Button* back_button() const { return back_; }

    // Plays "click", runs before_reload, switches and stores the language, rebuilds the scene.
    void choose(const std::string& code);
    void close();

protected:
    void ready() override;
    void input(InputEvent& event) override;

private:
    void build_();

    bool closable_ = true;
    bool built_ = false;
    std::vector<std::pair<std::string, Button*>> buttons_;
    Button* back_ = nullptr;
};

}  // namespace virla
