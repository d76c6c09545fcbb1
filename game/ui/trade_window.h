#pragma once
// Trading bag items and gold between two players of a session, with no server in between:
// one asks, the other accepts, both put whole bag cells and gold on the table, each side
// accepts, and when both have announced the same deal's key each client applies its own half
// to its own character. The key covers both offers in the form in which they travel and both
// amounts of gold, the side whose user id sorts lower first.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/rules/item_instance.h"
#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/ui/window.h"
#include "game/net/peer_session.h"

namespace virla {

class Button;
class CharacterState;
class Label;
class NumberField;
class RemotePeer;
class VBoxContainer;

class TradeWindow : public WindowLayer {
public:
    static constexpr int LAYER = 9;
    static constexpr int OFFER_COLUMNS = 8;
    static constexpr int OFFER_ROWS = 4;
    static constexpr int MAX_OFFER = OFFER_COLUMNS * OFFER_ROWS;
    static constexpr float SLOT = 42.0f;
    static inline const Color OK_COLOR{0.35f, 0.78f, 0.3f, 1.0f};
    static inline const Color WAIT_COLOR{0.78f, 0.32f, 0.22f, 1.0f};
    static inline TradeWindow* instance = nullptr;

    explicit TradeWindow(PeerSession session = {});
    ~TradeWindow() override;

    // The character traded from and what is done once a trade is applied (the game's own
    // character, a save and the bag's notice unless a test gives others).
    std::function<CharacterState*()> character;
    std::function<void()> applied;

    std::string partner, partner_name;
    const std::string& state() const { return state_; }

    void ask(const std::string& user_id, const std::string& shown_name);
    void on_net(const std::string& event, const Json& data, const std::string& sender);
    void partner_left(const std::string& id);
    // Leaves the trade: nothing is sent.
    void close_trade();
    // "Cancelar" and the close buttons.
    void cancel();
    // The answer to a request: "Comerciar" or "No".
    void answer(bool yes);
    void reset(const std::string& id, const std::string& name);
    void open_trade();

    // A click on a bag cell: in or out of the offer; the offer is sent again either way.
    void toggle_cell(int cell);
    void set_gold(int64_t gold);
    void toggle_accept();
    // The bag changed under an open trade.
    void bag_changed();

    int64_t current_key() const;
    bool fits() const;
    const std::vector<int>& offer() const { return offer_; }
    const Json& offer_sent() const { return sent_; }
    const Json& theirs() const { return theirs_; }
    int64_t gold() const { return gold_; }
    int64_t their_gold() const { return their_gold_; }
    bool accepted() const { return ok_; }
    bool their_ok() const { return their_ok_; }
    bool changed() const { return changed_; }
    Button* accept_button() const { return accept_; }
    NumberField* gold_field() const { return gold_field_; }
    const std::string& text() const { return text_; }

    static TradeWindow* get();
    static void ask(RemotePeer* remote);
    static void install(Online& online);

protected:
    void exit_tree() override;

private:
    CharacterState* char_() const;
    void send_offer_();
    void check_agreement_();
    void complete_();
    void fail_(const std::string& message);
    std::vector<ItemPtr> their_items_() const;
    void build_();
    void redraw_();
    void waiting_view_(const std::string& text, bool asking);
    PeerSession s_;
    std::string state_;
    std::vector<int> offer_;
    Json sent_ = Json::array();
    int64_t gold_ = 0;
    Json theirs_ = Json::array();
    int64_t their_gold_ = 0;
    bool ok_ = false, their_ok_ = false, changed_ = false;
    int64_t their_key_ = -1;
    // -1: none announced (a key may be 0).
    int64_t done_key_ = -1, their_done_key_ = -1;
    std::string text_;
    TitleBar* title_ = nullptr;
    VBoxContainer* body_ = nullptr;
    Button* accept_ = nullptr;
    NumberField* gold_field_ = nullptr;
};

}  // namespace virla
