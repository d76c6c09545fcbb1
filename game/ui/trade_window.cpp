/*
 * Runs a trade as a small state machine held in `state_`: empty while idle, "asked" or "asking"
 * while a request waits for its answer, then "open". Clicks and the partner's messages meet in a
 * few shared steps: in an open trade a change to this side's offer goes through send_offer_, which
 * clears both acceptances, and an acceptance goes through check_agreement_, which leads to
 * complete_ once both done keys match. `offer_` holds bag cells and `sent_` the same items as last
 * sent, index for index, so that later checks can tell whether the bag still matches. The view is
 * rebuilt from these fields after each change.
 */
#include "game/ui/trade_window.h"

#include <algorithm>

#include "core/rules/character_state.h"
#include "core/rules/trade.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/number_field.h"
#include "game/net/remote_player.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"

namespace virla {

namespace {

// Anything but an array counts as an empty offer, so `theirs_` stays an array for the key and for
// the loop over its entries.
Json item_list(const Json& v) { return v.is_array() ? v : Json::array(); }

// Reads an amount sent by the partner: missing, non-numeric, negative and NaN values give 0,
// fractions are cut (12.7 gives 12), and the cap of 9.0e15 keeps the cast inside int64_t.
int64_t whole(const Json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    if (!(v > 0.0)) return 0;
    return v >= 9.0e15 ? static_cast<int64_t>(9.0e15) : static_cast<int64_t>(v);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

}  // namespace

// The default callbacks look GameState up at each call, so they follow whichever character is
// current then and cope with there being none.
TradeWindow::TradeWindow(PeerSession session) : WindowLayer("TradeWindow", LAYER), s_(std::move(session)) {
    character = [] { return GameState::instance ? GameState::instance->character.get() : nullptr; };
    applied = [] {
        if (GameState::instance) GameState::instance->save_game();
    };
    if (!s_.send) s_ = PeerSession::of(Online::get());
    build_();
    // Starts hidden. This close comes before `closed` is connected, so it cannot run the cancel
    // handler below.
    WindowLayer::close();
    closed.connect(this, [this] {
        // Esc closes the window as its close button does.
        if (!state_.empty()) cancel();
    });
    if (EventBus::instance) EventBus::instance->inventory_changed.connect(this, [this] { bag_changed(); });
}

// The comparison matters when several windows exist: destroying one that is not the live window
// leaves `instance` alone.
TradeWindow::~TradeWindow() {
    if (instance == this) instance = nullptr;
}

// Gives up `instance` as soon as the window leaves the tree, so that get() builds a new one
// instead of returning a window outside the scene.
void TradeWindow::exit_tree() {
    if (instance == this) instance = nullptr;
}

CharacterState* TradeWindow::char_() const { return character ? character() : nullptr; }

// Clears what the last trade left but not `state_`, which the caller sets next. Both players start
// from empty arrays and 0 gold, so their keys can match before any offer has been sent.
void TradeWindow::reset(const std::string& id, const std::string& name) {
    partner = id;
    partner_name = name;
    offer_.clear();
    sent_ = Json::array();
    gold_ = 0;
    theirs_ = Json::array();
    their_gold_ = 0;
    ok_ = their_ok_ = changed_ = false;
    their_key_ = -1;
    done_key_ = their_done_key_ = -1;
}

void TradeWindow::ask(const std::string& user_id, const std::string& shown_name) {
    if (!s_.joined() || user_id.empty() || !state_.empty()) return;
    reset(user_id, shown_name);
    state_ = "asked";
    s_.emit("trade_ask", Json{{"to", user_id}});
    const std::string waiting = strf(I18n::t("Esperando a %s…"), {shown_name});
    waiting_view_(waiting, false);
    s_.say(waiting);
    log::info("[trade] invita a " + shown_name);
}

// `state_` is emptied before the window closes: the `closed` handler cancels whenever a state is
// left, and would otherwise send the partner a "trade_cancel" from here.
void TradeWindow::close_trade() {
    state_.clear();
    ok_ = their_ok_ = changed_ = false;
    done_key_ = their_done_key_ = -1;
    text_.clear();
    WindowLayer::close();
}

// An unanswered request is refused with "trade_no", anything later or self-made is withdrawn with
// "trade_cancel"; the partner shows a different message for each.
void TradeWindow::cancel() {
    if (state_.empty()) return;
    if (state_ == "asking") {
        s_.emit("trade_no", Json{{"to", partner}});
    } else {
        s_.emit("trade_cancel", Json{{"to", partner}});
    }
    close_trade();
}

// A refusal goes through cancel(), which sends "trade_no" because the state is still "asking".
void TradeWindow::answer(bool yes) {
    if (state_ != "asking") return;
    if (!yes) return cancel();
    s_.emit("trade_yes", Json{{"to", partner}});
    open_trade();
}

// Reached by the asked side in answer() and by the asking side when "trade_yes" arrives. The state
// must be set first, since redraw_ does nothing unless it is "open".
void TradeWindow::open_trade() {
    state_ = "open";
    log::info("[trade] comercio abierto con " + partner_name);
    redraw_();
    open();
}

void TradeWindow::partner_left(const std::string& id) {
    if (state_.empty() || id != partner) return;
    s_.say(I18n::t("Se canceló el comercio"));
    close_trade();
}

// Entry point for the partner's messages. They are filtered in order: addressed to this user, then
// a new request, then sent by the current partner, and for offers and acceptances the trade must
// also be open.
void TradeWindow::on_net(const std::string& event, const Json& data, const std::string& sender) {
    const std::string me = s_.me();
    if (!data.is_object() || sender.empty() || me.empty() || PeerSession::to_of(data) != me) return;
    if (event == "trade_ask") {
        // One trade at a time: a request that comes during another is refused at once and leaves
        // the current one untouched.
        if (!state_.empty()) {
            s_.emit("trade_no", Json{{"to", sender}});
            return;
        }
        reset(sender, s_.name(sender));
        state_ = "asking";
        waiting_view_(strf(I18n::t("%s quiere comerciar con vos"), {partner_name}), true);
        return;
    }
    if (state_.empty() || sender != partner) return;
    if (event == "trade_yes") {
        if (state_ == "asked") open_trade();
    } else if (event == "trade_no") {
        s_.say(strf(I18n::t("%s no quiere comerciar ahora"), {partner_name}));
        close_trade();
    } else if (event == "trade_cancel") {
        s_.say(I18n::t("Se canceló el comercio"));
        close_trade();
    } else if (state_ != "open") {
        return;
    } else if (event == "trade_offer") {
        auto items = data.find("items");
        theirs_ = items != data.end() ? item_list(*items) : Json::array();
        their_gold_ = whole(data, "gold");
        // Must read `ok_` before the next line clears it: the warning is for a player who had
        // already accepted the earlier offer.
        changed_ = ok_;
        ok_ = their_ok_ = false;
        done_key_ = their_done_key_ = -1;
        redraw_();
    } else if (event == "trade_ok") {
        auto ok = data.find("ok");
        their_ok_ = ok != data.end() && ok->is_boolean() && ok->get<bool>();
        auto key = data.find("key");
        their_key_ = key != data.end() && key->is_number_integer() ? key->get<int64_t>() : -1;
        // A withdrawn acceptance also voids both announcements, so the deal has to be announced
        // again before it can complete.
        if (!their_ok_) done_key_ = their_done_key_ = -1;
        redraw_();
        check_agreement_();
    } else if (event == "trade_done") {
        auto key = data.find("key");
        their_done_key_ = key != data.end() && key->is_number_integer() ? key->get<int64_t>() : -1;
        // The test for >= 0 keeps two missing keys, both -1, from counting as an agreement.
        if (done_key_ >= 0 && their_done_key_ == done_key_) complete_();
    }
}

// Both clients must hash the same arguments in the same order. With ids "a" and "b", "a" passes
// its own offer first and "b" passes `theirs_` first, so each computes key(a's items, b's items,
// a's gold, b's gold).
int64_t TradeWindow::current_key() const {
    const bool me_first = s_.me() < partner;
    return me_first ? Trade::key(sent_, theirs_, gold_, their_gold_) : Trade::key(theirs_, sent_, their_gold_, gold_);
}

// Rebuilds the partner's items from their JSON. An entry that from_peer turns down stays in the
// list as null, which keeps positions for the grid and lets fits() refuse the whole offer.
std::vector<ItemPtr> TradeWindow::their_items_() const {
    std::vector<ItemPtr> out;
    const DataRegistry* reg = DataRegistry::instance;
    if (!reg || !reg->progression || !theirs_.is_array()) return out;
    for (const Json& entry : theirs_) {
        ErrorList errors;
        out.push_back(ItemInstance::from_peer(entry, reg->items, errors, "trade", *reg->progression));
    }
    return out;
}

// Tells whether this side could carry out the deal now: at most MAX_OFFER entries, each one
// readable, room for them once the given cells are counted, and a gold balance that does not fall
// below 0. The size is checked before any entry is parsed.
bool TradeWindow::fits() const {
    CharacterState* c = char_();
    const DataRegistry* reg = DataRegistry::instance;
    if (!c || !reg || !theirs_.is_array() || theirs_.size() > static_cast<size_t>(MAX_OFFER)) return false;
    std::vector<ItemPtr> take = their_items_();
    for (const ItemPtr& it : take)
        if (!it) return false;
    std::vector<int64_t> give(offer_.begin(), offer_.end());
    if (!Trade::after(c->inventory, give, take, reg->items)) return false;
    return Trade::gold_after(c->gold, gold_, their_gold_) >= 0;
}

// Each change to the own offer ends here. Both acceptances and both announcements are dropped,
// because they were given for another deal.
void TradeWindow::send_offer_() {
    CharacterState* c = char_();
    sent_ = Json::array();
    for (int cell : offer_) {
        const ItemPtr& it = c && cell >= 0 && cell < Inventory::SIZE ? c->inventory.bag[static_cast<size_t>(cell)] : nullptr;
        // A cell without an item still adds an empty object, so `sent_[i]` keeps matching
        // `offer_[i]`.
        sent_.push_back(it ? it->to_dict() : Json::object());
    }
    // Limits the gold to what the character owns: 500 typed with 120 in the purse becomes 120. The
    // inner max keeps the upper bound from going below 0, which std::clamp does not allow.
    gold_ = std::clamp<int64_t>(gold_, 0, c ? std::max<int64_t>(0, c->gold) : 0);
    ok_ = their_ok_ = false;
    done_key_ = their_done_key_ = -1;
    s_.emit("trade_offer", Json{{"to", partner}, {"items", sent_}, {"gold", gold_}});
    redraw_();
}

// Takes a bag cell, not a position in the offer. The range and the item are checked here, and
// other methods index the bag with `offer_` relying on that. At MAX_OFFER (8 * 4 = 32) no further
// cell is added.
void TradeWindow::toggle_cell(int cell) {
    if (state_ != "open") return;
    CharacterState* c = char_();
    if (!c || cell < 0 || cell >= Inventory::SIZE || !c->inventory.bag[static_cast<size_t>(cell)]) return;
    auto it = std::find(offer_.begin(), offer_.end(), cell);
    if (it != offer_.end())
        offer_.erase(it);
    else if (offer_.size() < static_cast<size_t>(MAX_OFFER))
        offer_.push_back(cell);
    send_offer_();
}

void TradeWindow::set_gold(int64_t gold) {
    if (state_ != "open") return;
    gold_ = gold;
    send_offer_();
}

// Accepting needs an offer that fits, while withdrawing does not. The key goes along so that the
// partner can tell which version of the deal was accepted.
void TradeWindow::toggle_accept() {
    if (state_ != "open") return;
    if (!ok_ && !fits()) return;
    ok_ = !ok_;
    changed_ = false;
    if (!ok_) done_key_ = -1;
    s_.emit("trade_ok", Json{{"to", partner}, {"ok", ok_}, {"key", current_key()}});
    redraw_();
    check_agreement_();
}

// Announces the deal once both sides have accepted the same key. If an offer and an acceptance
// cross on the way, the key that arrives belongs to the earlier deal and differs from
// current_key(), so nothing is announced.
void TradeWindow::check_agreement_() {
    if (!ok_ || !their_ok_ || their_key_ != current_key()) return;
    if (done_key_ == current_key()) return;  // already announced
    done_key_ = current_key();
    s_.emit("trade_done", Json{{"to", partner}, {"key", done_key_}});
    // The partner's "trade_done" may have come first; if it comes later, on_net completes the
    // trade instead.
    if (their_done_key_ == done_key_) complete_();
}

void TradeWindow::fail_(const std::string& message) {
    s_.say(message);
    s_.emit("trade_cancel", Json{{"to", partner}});
    close_trade();
}

// Applies this client's half of the deal. The checks all come before the first change to the
// character, so a failure cancels with bag and gold as they were.
void TradeWindow::complete_() {
    CharacterState* c = char_();
    const DataRegistry* reg = DataRegistry::instance;
    if (!c || !reg) return fail_(I18n::t("Se canceló el comercio"));
    // The deal as it stands must be the agreed one, with every given cell still as offered.
    bool same = done_key_ == current_key() && their_done_key_ == done_key_ && sent_.size() == offer_.size();
    // Compares the live bag with what was sent, so an item that has changed or moved since the
    // offer stops the trade.
    for (size_t i = 0; same && i < offer_.size(); ++i) {
        const ItemPtr& it = c->inventory.bag[static_cast<size_t>(offer_[i])];
        same = it && it->to_dict() == sent_[i];
    }
    if (!same) return fail_(I18n::t("Se canceló el comercio"));
    if (!fits()) return fail_(I18n::t("No te entra en la bolsa"));
    std::vector<ItemPtr> take = their_items_();
    const int64_t gold_after = Trade::gold_after(c->gold, gold_, their_gold_);
    std::vector<int> cells = offer_;
    std::sort(cells.begin(), cells.end());
    // Given cells are emptied before the received items are added, in line with fits(), which
    // judged both together.
    for (int cell : cells) c->inventory.remove(cell);
    for (const ItemPtr& it : take) c->inventory.add(it);
    c->gold = gold_after;
    const std::string who = partner_name;
    const int64_t given = static_cast<int64_t>(offer_.size());
    const int64_t received = static_cast<int64_t>(take.size());
    const int64_t delta = their_gold_ - gold_;
    // Closing comes before the notice below: inventory_changed calls bag_changed(), which must
    // find no open trade or it would treat the given items as lost from the offer.
    close_trade();
    if (applied) applied();
    if (EventBus::instance) EventBus::instance->inventory_changed.emit();
    s_.say(strf(I18n::t("Comercio hecho con %s"), {who}));
    const std::string gold_change = (delta >= 0 ? "+" : "") + std::to_string(delta);
    log::info(strf("[trade] hecho con %s: dio %d y recibió %d (oro %s)", {who, given, received, gold_change}));
}

// Withdraws offered cells whose item is gone or no longer equals what was sent. A new offer goes
// out only if one was dropped; otherwise a redraw is enough and acceptances stand.
void TradeWindow::bag_changed() {
    if (state_ != "open") return;
    CharacterState* c = char_();
    bool left = false;
    // Runs backwards so that an erase shifts only positions already checked. With cells {3, 7, 9}
    // and 7 changed, erasing index 1 leaves index 0 still in step with `sent_[0]`.
    for (size_t i = offer_.size(); i-- > 0;) {
        const ItemPtr& it = c ? c->inventory.bag[static_cast<size_t>(offer_[i])] : nullptr;
        if (!it || i >= sent_.size() || it->to_dict() != sent_[i]) {
            offer_.erase(offer_.begin() + static_cast<std::ptrdiff_t>(i));
            left = true;
        }
    }
    if (left)
        send_offer_();
    else
        redraw_();
}

// ---- the window

void TradeWindow::build_() {
    // The width is 8 * 46 * 2 + 60 = 796, two grids side by side plus margins. The x offset below
    // is half of it, -398, which centres the panel on its top anchor.
    auto* panel = UiTheme::window_panel(*root(), glm::vec2(0.0f, 0.0f), OFFER_COLUMNS * (SLOT + 4.0f) * 2.0f + 60.0f);
    panel->set_anchors_preset(LayoutPreset::CENTER_TOP);
    panel->set_position(glm::vec2(-(OFFER_COLUMNS * (SLOT + 4.0f) + 30.0f), 60.0f));
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    title_ = column->add_child(UiTheme::title_bar("", "", [this] { cancel(); }));
    body_ = column->make_child<VBoxContainer>("Body");
    body_->set_separation(6);
}

void TradeWindow::waiting_view_(const std::string& text, bool asking) {
    text_ = text;
    title_->title_label()->set_text(strf(I18n::t("Comerciar con %s"), {partner_name}));
    // The children go with queue_free, and the two pointers into them are cleared so that the
    // accessors do not return controls about to be freed.
    for (const auto& child : body_->children()) child->queue_free();
    accept_ = nullptr;
    gold_field_ = nullptr;
    auto* label = body_->make_child<Label>("Text", text);
    label->set_autowrap(true);
    label->set_custom_minimum_size(glm::vec2(320.0f, 0.0f));
    auto* row = body_->make_child<HBoxContainer>("Buttons");
    row->set_separation(8);
    if (asking) {
        auto* yes = row->make_child<Button>("Trade", I18n::t("Comerciar"));
        yes->pressed.connect(this, [this] { answer(true); });
        auto* no = row->make_child<Button>("No", I18n::t("No"));
        no->pressed.connect(this, [this] { answer(false); });
    } else {
        auto* c = row->make_child<Button>("Cancel", I18n::t("Cancelar"));
        c->pressed.connect(this, [this] { cancel(); });
    }
    open();
}

void TradeWindow::redraw_() {
    if (state_ != "open") return;
    CharacterState* c = char_();
    title_->title_label()->set_text(strf(I18n::t("Comerciar con %s"), {partner_name}));
    // A redraw can start inside a click handler of one of these children, by way of toggle_cell or
    // set_gold, so they are queued for freeing rather than destroyed on the spot.
    for (const auto& child : body_->children()) child->queue_free();
    text_.clear();
    auto lamp_row = [this](Control* parent, const std::string& who, bool ok) {
        auto* row = parent->make_child<HBoxContainer>("Header");
        row->set_separation(8);
        row->make_child<Label>("Who", who);
        auto* lamp = row->make_child<Label>("Lamp", "●");
        lamp->set_font_color(ok ? OK_COLOR : WAIT_COLOR);
        row->make_child<Label>("Status", ok ? I18n::t("Aceptó") : I18n::t("Todavía no aceptó"));
    };
    auto grid_of = [](Control* parent, const char* name, int columns) {
        auto* g = parent->make_child<GridContainer>(name);
        g->set_columns(columns);
        return g;
    };
    auto cell_in = [c](GridContainer* g, const ItemInstance* item, float alpha) -> Control* {
        Control* cell = g->add_child(InventoryWindow::make_slot(glm::vec2(SLOT, SLOT)));
        InventoryWindow::show_item(cell, item);
        cell->set_modulate(Color(1, 1, 1, alpha));
        if (item && c) cell->tooltip_text = joined(ItemTooltip::describe(*item, *c, false));
        return cell;
    };
    auto* sides = body_->make_child<HBoxContainer>("Sides");
    sides->set_separation(16);
    // The partner's side.
    auto* them = sides->make_child<VBoxContainer>("Theirs");
    RemotePlayer* avatar = s_.avatar ? s_.avatar(partner) : nullptr;
    const std::string header =
        avatar && avatar->level > 0 ? strf(I18n::t("%s (Nv. %d)"), {partner_name, avatar->level}) : partner_name;
    lamp_row(them, header, their_ok_);
    GridContainer* their_grid = grid_of(them, "TheirGrid", OFFER_COLUMNS);
    std::vector<ItemPtr> items = their_items_();
    for (int i = 0; i < MAX_OFFER; ++i)
        cell_in(their_grid, i < static_cast<int>(items.size()) ? items[static_cast<size_t>(i)].get() : nullptr, 1.0f);
    them->make_child<Label>("TheirGold", strf(I18n::t("Oro: %d"), {their_gold_}));
    // The own side.
    auto* mine = sides->make_child<VBoxContainer>("Mine");
    lamp_row(mine, I18n::t("Vos"), ok_);
    GridContainer* my_grid = grid_of(mine, "MyGrid", OFFER_COLUMNS);
    for (int i = 0; i < MAX_OFFER; ++i) {
        const bool filled = i < static_cast<int>(offer_.size()) && c;
        const ItemInstance* item = filled ? c->inventory.bag[static_cast<size_t>(offer_[static_cast<size_t>(i)])].get() : nullptr;
        Control* cell = cell_in(my_grid, item, 1.0f);
        if (filled) {
            // Captured by value as a bag cell, since positions in `offer_` shift. With offer {12,
            // 3} the second slot keeps 3, and a click on it takes cell 3 back.
            const int bag_cell = offer_[static_cast<size_t>(i)];
            cell->gui_event.connect(this, [this, bag_cell](InputEvent& e) {
                if (e.is_button_pressed(MouseButton::LEFT)) toggle_cell(bag_cell);
            });
        }
    }
    auto* gold_row = mine->make_child<HBoxContainer>("GoldRow");
    gold_row->make_child<Label>("Coin", I18n::t("Oro:"));
    gold_field_ = gold_row->make_child<NumberField>("Gold");
    gold_field_->set_min(0);
    gold_field_->set_max(static_cast<double>(c ? std::max<int64_t>(0, c->gold) : 0));
    gold_field_->set_step(1);
    gold_field_->set_value(static_cast<double>(gold_));
    gold_field_->set_custom_minimum_size(glm::vec2(120.0f, 0.0f));
    // Connected after set_value, so filling the field does not send an offer. The comparison also
    // ignores a value equal to the current gold, which would otherwise clear both acceptances for
    // nothing.
    gold_field_->value_changed.connect(this, [this](double v) {
        if (static_cast<int64_t>(v) != gold_) set_gold(static_cast<int64_t>(v));
    });
    if (changed_) {
        text_ = strf(I18n::t("%s cambió lo que pone: revisalo antes de aceptar"), {partner_name});
        auto* warn = body_->make_child<Label>("Changed", text_);
        warn->set_font_color(UiTheme::TEXT_BAD);
    }
    auto* buttons = body_->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(8);
    const bool fit = fits();
    accept_ = buttons->make_child<Button>(
        "Accept", !fit ? I18n::t("No te entra en la bolsa") : ok_ ? I18n::t("Aceptado: esperando") : I18n::t("Aceptar"));
    accept_->set_disabled(!fit);
    accept_->pressed.connect(this, [this] { toggle_accept(); });
    auto* cancel_button = buttons->make_child<Button>("Cancel", I18n::t("Cancelar"));
    cancel_button->pressed.connect(this, [this] { cancel(); });
    // The bag.
    body_->make_child<Label>("BagTitle", I18n::t("Tu bolsa (tocá lo que querés dar)"));
    GridContainer* bag = grid_of(body_, "Bag", OFFER_COLUMNS);
    for (int i = 0; i < Inventory::SIZE; ++i) {
        const ItemInstance* item = c ? c->inventory.bag[static_cast<size_t>(i)].get() : nullptr;
        // Offered items stay in the bag until the trade completes; they are just dimmed here, and
        // a click takes them back.
        const bool offered = std::find(offer_.begin(), offer_.end(), i) != offer_.end();
        Control* cell = cell_in(bag, item, offered ? 0.35f : 1.0f);
        if (item)
            cell->gui_event.connect(this, [this, i](InputEvent& e) {
                if (e.is_button_pressed(MouseButton::LEFT)) toggle_cell(i);
            });
    }
}

// ---- the live window

TradeWindow* TradeWindow::get() {
    // Creates the live window on first use inside the current scene, and returns null while there
    // is none.
    if (instance) return instance;
    SceneTree* tree = SceneTree::current();
    if (!tree || !tree->current_scene()) return nullptr;
    instance = tree->current_scene()->add_child(std::make_unique<TradeWindow>());
    return instance;
}

void TradeWindow::ask(RemotePeer* remote) {
    if (!remote) return;
    if (TradeWindow* t = get()) t->ask(remote->user_id, remote->display_name);
}

void TradeWindow::install(Online& online) {
    for (const char* ev : {"trade_ask", "trade_yes", "trade_no", "trade_cancel", "trade_offer", "trade_ok", "trade_done"}) {
        const std::string event = ev;
        // The handler looks the window up at each event instead of keeping a pointer, so it
        // outlives scene changes; `event` is copied because the loop variable is gone by then.
        online.on_event(event, [event](const Json& data, const std::string& sender) {
            if (TradeWindow* t = get()) t->on_net(event, data, sender);
        });
    }
    // These two use `instance` directly: with no window there is no trade to end, and none should
    // be created for it.
    online.player_left.connect(&online, [](const std::string& user) {
        if (instance) instance->partner_left(user);
    });
    online.session_ended.connect(&online, [] {
        if (instance) instance->partner_left(instance->partner);
    });
}

}  // namespace virla

