#pragma once
// The world's text channel: a short log in the lower left that fades when idle, an entry
// opened with the chat action, public lines with a speech bubble over the speaker, whispers
// to one player ("@Name text") and the game's own hints.
#include <string>
#include <vector>

#include "core/util/json.h"
#include "engine/render/nodes.h"
#include "engine/render/types.h"
#include "engine/ui/control.h"
#include "game/net/peer_session.h"
#include "game/player/remote_peer.h"

namespace virla {

class Label;
class LineEdit;
class Online;
class PanelContainer;
class VBoxContainer;

// A camera-facing line over a speaker, drawn over everything, fading out after a while.
class ChatBubble : public Node3D {
public:
    static constexpr float HEIGHT = 2.65f;
    static constexpr double FADE = 0.6;
    static inline const Color COLOR{1.0f, 0.96f, 0.86f, 1.0f};
    ChatBubble(const std::string& text, double stay);
    Label3D* label() const { return label_; }
    double age() const { return age_; }

protected:
    void process(double delta) override;

private:
    Label3D* label_ = nullptr;
    double stay_;
    double age_ = 0.0;
};

class ChatBox : public CanvasLayer {
public:
    static constexpr int LAYER = 6;
    static constexpr int LINES = 7;
    static constexpr double FADE_AFTER = 12.0;
    static constexpr int MAX_LENGTH = 140;
    static constexpr double BUBBLE_TIME = 6.0;
    static constexpr float WIDTH = 310.0f;
    static inline const Color SELF_COLOR{1.0f, 0.92f, 0.6f, 1.0f};
    static inline const Color OTHER_COLOR{0.62f, 0.86f, 1.0f, 1.0f};
    static inline const Color WHISPER_COLOR{0.95f, 0.7f, 1.0f, 1.0f};
    static inline const Color SYSTEM_COLOR{0.8f, 0.8f, 0.8f, 1.0f};

    // The live chat box (set while it is in the scene).
    static inline ChatBox* instance = nullptr;
    // True while the chat input (or another text field) has the keyboard: the player's
    // movement and guard ignore keys then.
    static inline bool& typing = PeerLinks::typing;

    struct Line {
        std::string text;
        Color color;
        double age = 0.0;
    };

    // Without a session link it speaks through the run's online service.
    explicit ChatBox(PeerSession session = {});
    ~ChatBox() override;

    // A line "who: text" (just the text when `who` is empty), with a bubble over the
    // speaker when one is given.
    void add(const std::string& who, const std::string& text, const Color& color, Node3D* speaker = nullptr);
    // The speech bubble over a speaker (replacing its previous one).
    static ChatBubble* bubble(Node3D* speaker, const std::string& text);
    // Opens the entry with "@name " ready to write.
    void whisper(const std::string& who);
    void open_entry();
    void close_entry();
    bool entry_open() const;
    // What Enter in the entry does with its text.
    void send(const std::string& text);
    // A received "chat" from a checked sender.
    void on_chat(const Json& data, const std::string& sender);

    const std::vector<Line>& lines() const { return lines_; }
    // The opacity of a kept line and of the panel behind them.
    float line_opacity(size_t index) const;
    float panel_opacity() const;
    LineEdit* entry() const { return entry_; }
    PanelContainer* panel() const { return panel_; }

    // The first MAX_LENGTH characters of a text, never cutting inside one.
    static std::string cut(const std::string& text);
    // Routes the session's "chat" here and gives the avatars their announcements.
    static void install(Online& online);

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    void build_();
    void refresh_typing_();
    void redraw_();
    Node3D* local_speaker_() const;
    PeerSession s_;
    std::vector<Line> lines_;
    PanelContainer* panel_ = nullptr;
    VBoxContainer* column_ = nullptr;
    std::vector<Label*> labels_;
    LineEdit* entry_ = nullptr;
};

}  // namespace virla
