/*
 * Runs one duel as a state machine held in state_: empty, then "asked" for the challenger or
 * "asking" for the challenged, then "countdown" and "fight", and back to empty through reset_. The
 * foe's events move it in on_net, the clock left_ in process, and the local player's choice in
 * answer. Each side keeps its own clock and applies the hits it receives to its own player.
 * Messages to the foe go out before finish_ or reset_, because those clear foe_id_.
 */
#include "game/net/duel.h"

#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/peer_bounds.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "game/net/question_panel.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// Null while there is no registry or no progression config; the two readers below then fall back
// to 3 and 60 seconds.
const ProgressionConfig* tuning() {
    const DataRegistry* reg = DataRegistry::instance;
    return reg ? reg->progression.get() : nullptr;
}

double countdown_seconds() {
    const ProgressionConfig* c = tuning();
    return c ? c->duel_countdown : 3.0;
}

double fight_seconds() {
    const ProgressionConfig* c = tuning();
    return c ? c->duel_seconds : 60.0;
}

}  // namespace

Duel::Duel(PeerSession session, std::string name) : CanvasLayer(std::move(name), LAYER), s_(std::move(session)) {
    prompt_ = add_child(std::make_unique<QuestionPanel>("Prompt"));
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    // The root covers the whole screen, so it must ignore the mouse or it would take clicks meant
    // for what lies beneath.
    root->set_mouse_filter(MouseFilter::IGNORE);
    Control* r = add_child(std::move(root));
    clock_ = r->make_child<Label>("Clock", "");
    clock_->set_anchors_preset(LayoutPreset::CENTER_TOP);
    clock_->set_position(glm::vec2(-160.0f, 70.0f));
    clock_->set_custom_minimum_size(glm::vec2(320.0f, 0.0f));
    clock_->set_horizontal_alignment(HAlign::CENTER);
    UiTheme::hud_label(*clock_, 22);
    clock_->set_visible(false);
}

Duel::~Duel() {
    if (instance == this) instance = nullptr;
}

// Dropping the static pointer as the node leaves the tree lets get() build a new duel in the next
// scene. The destructor does the same for a duel that is destroyed outside a tree.
void Duel::exit_tree() {
    if (instance == this) instance = nullptr;
}

RemotePlayer* Duel::foe_avatar() const {
    if (foe_id_.empty() || !s_.avatar) return nullptr;
    return s_.avatar(foe_id_);
}

void Duel::mark_(bool on) {
    if (RemotePlayer* r = foe_avatar()) r->set_dueling(on);
}

void Duel::challenge(const std::string& user_id, const std::string& shown_name) {
    if (!s_.joined() || user_id.empty()) return;
    if (!state_.empty()) {
        s_.say(I18n::t("Ya estás en un duelo"));
        return;
    }
    foe_id_ = user_id;
    foe_name_ = shown_name;
    state_ = "asked";
    left_ = ASK_SECONDS;
    s_.emit("duel_ask", Json{{"to", user_id}});
    s_.say(strf(I18n::t("Retaste a %s a duelo"), {shown_name}));
    log::info("[duel] reta a " + shown_name);
}

// Answers an open challenge. In any other state it does nothing, so an answer given after the
// challenge lapsed sends no event.
void Duel::answer(bool yes) {
    if (state_ != "asking") return;
    prompt_->dismiss();
    if (yes) {
        s_.emit("duel_yes", Json{{"to", foe_id_}});
        start_();
    } else {
        s_.emit("duel_no", Json{{"to", foe_id_}});
        reset_();
    }
}

// Rebuilds the foe's character from its last record and caches the result under the foe's id plus
// the record's text, so a changed record is worked out again. With a factor of 0.25, a best blow
// of 40 gives 10, and a best blow of 1 rounds to 0 but is raised to 1. Without a registry, a
// record or a valid character the bound is 0, and on_net then drops the foe's hits.
int64_t Duel::hit_bound() const {
    const DataRegistry* reg = DataRegistry::instance;
    const Json* record = s_.character_of ? s_.character_of(foe_id_) : nullptr;
    if (!reg || !reg->progression || !record) return 0;
    std::string sign = foe_id_ + "|" + record->dump();
    if (sign == bound_for_) return bound_;
    ErrorList errors;
    CharacterPtr c = CharacterState::from_peer(*record, *reg->progression, reg->items, errors);
    const int64_t best = c ? PeerBounds::best_blow(*reg->progression, *c, reg->skills) : 0;
    bound_ = best > 0 ? std::max<int64_t>(1, std::llround(static_cast<double>(best) * reg->progression->duel_damage_mult)) : 0;
    bound_for_ = std::move(sign);
    return bound_;
}

void Duel::on_net(const std::string& event, const Json& data, const std::string& sender) {
    const std::string me = s_.me();
    // Events may reach players they are not meant for, so anything not addressed to this player is
    // dropped. The empty-id test matters because to_of gives "" for a missing address, which would
    // otherwise match an unknown own id.
    if (!data.is_object() || sender.empty() || me.empty() || PeerSession::to_of(data) != me) return;
    if (event == "duel_ask") {
        // A busy player refuses at once, and the challenge or duel already under way is left as it
        // was.
        if (!state_.empty()) {
            s_.emit("duel_no", Json{{"to", sender}});
            return;
        }
        foe_id_ = sender;
        foe_name_ = s_.name(sender);
        state_ = "asking";
        left_ = ASK_SECONDS;
        const int64_t seconds = std::llround(fight_seconds());
        prompt_->ask(I18n::t("Duelo"), strf(I18n::t("%s te reta a duelo (%d s, nadie muere)"), {foe_name_, seconds}),
                     I18n::t("Aceptar"), I18n::t("No"), [this](bool yes) { answer(yes); });
        return;
    }
    if (sender != foe_id_) {
        // A yes that comes after the challenge lapsed: tell that player there is no duel.
        if (event == "duel_yes") s_.emit("duel_end", Json{{"to", sender}, {"loser", ""}});
        return;
    }
    if (event == "duel_yes") {
        if (state_ == "asked") start_();
    } else if (event == "duel_no") {
        // A refusal counts only before the duel starts; during the countdown or the fight it can't
        // cancel anything.
        if (state_ != "asked" && state_ != "asking") return;
        s_.say(strf(I18n::t("%s no quiere un duelo ahora"), {foe_name_}));
        reset_();
    } else if (event == "duel_hit") {
        if (state_ != "fight") return;
        PlayerCombat* combat = s_.combat ? s_.combat() : nullptr;
        if (!combat) return;
        auto d = data.find("d");
        double raw = d != data.end() && d->is_number() ? d->get<double>() : 0.0;
        // NaN would pass through the clamp and make the integer cast undefined, so non-finite
        // values become 0 first.
        if (!std::isfinite(raw)) raw = 0.0;
        // Clamping happens while the value is still a double, so a huge number can't overflow the
        // cast. With a bound of 10, 7.9 becomes 7, 250 becomes 10 and -3 becomes 0, which is then
        // ignored.
        const int64_t amount =
            static_cast<int64_t>(std::clamp(std::floor(raw), 0.0, static_cast<double>(hit_bound())));
        if (amount <= 0) return;
        RemotePlayer* avatar = foe_avatar();
        if (avatar) {
            combat->take_damage(amount, avatar);
        } else {
            // The foe's avatar is not in this world: a stand-in carries its account so the
            // duel's cap still holds.
            RemotePeer stand_in;
            stand_in.user_id = foe_id_;
            stand_in.display_name = foe_name_;
            combat->take_damage(amount, &stand_in);
        }
    } else if (event == "duel_end") {
        if (state_ != "countdown" && state_ != "fight") return;
        auto l = data.find("loser");
        // A missing or non-text loser becomes "?", so a malformed event isn't taken for a draw,
        // which is the empty string.
        const std::string loser = l != data.end() && l->is_string() ? l->get<std::string>() : std::string("?");
        // The foe may only give itself up or call its clock's draw; our loss is ours to say.
        if (loser != foe_id_ && !loser.empty()) return;
        finish_(loser);
    }
}

// The challenged side gets here from answer and the challenger from "duel_yes", so the two
// countdowns start apart by the time that event takes to arrive.
void Duel::start_() {
    prompt_->dismiss();
    state_ = "countdown";
    left_ = countdown_seconds();
    clock_->set_visible(true);
    mark_(true);
    draw_clock_();
    log::info("[duel] empieza con " + foe_name_);
}

void Duel::draw_clock_() {
    // Rounding up keeps the last second on show as 1: 2.1 seconds left reads 3, and 0.2 reads 1.
    const int64_t secs = static_cast<int64_t>(std::ceil(std::max(0.0, left_)));
    if (state_ == "countdown")
        clock_->set_text(strf(I18n::t("Duelo con %s: ¡en %d!"), {foe_name_, secs}));
    else if (state_ == "fight")
        clock_->set_text(strf(I18n::t("Duelo con %s · %d s"), {foe_name_, secs}));
}

// Sends the blow without applying any damage here; the receiving side limits it with its own
// hit_bound.
void Duel::hit(int64_t amount) {
    if (!is_fighting()) return;
    s_.emit("duel_hit", Json{{"to", foe_id_}, {"d", amount}});
}

void Duel::lose_now() {
    if (state_ != "fight") return;
    s_.emit("duel_end", Json{{"to", foe_id_}, {"loser", s_.me()}});
    finish_(s_.me());
}

// Ends a running duel as a draw for an empty loser, a loss for our own id and a win otherwise. The
// state check makes a second call harmless, for instance when both clocks run out and each side
// reports a draw.
void Duel::finish_(const std::string& loser) {
    if (state_ != "countdown" && state_ != "fight") return;
    std::string outcome;
    if (loser.empty()) {
        s_.say(strf(I18n::t("Duelo con %s: empate"), {foe_name_}));
        outcome = "empate";
    } else if (loser == s_.me()) {
        s_.say(strf(I18n::t("%s ganó el duelo"), {foe_name_}));
        outcome = "perdió";
    } else {
        s_.say(strf(I18n::t("¡Ganaste el duelo contra %s!"), {foe_name_}));
        UiTheme::play("level_up");
        outcome = "ganó";
    }
    log::info(strf("[duel] termina con %s: %s", {foe_name_, outcome}));
    PlayerCombat* combat = s_.combat ? s_.combat() : nullptr;
    // A player already down or respawning is left to that process; anyone else goes back to full
    // health. hp is written directly, so the signal has to be emitted by hand.
    if (combat && combat->hp > 0 && !combat->respawning()) {
        combat->hp = combat->hp_max();
        combat->health_changed.emit(combat->hp, combat->hp_max());
    }
    reset_();
}

void Duel::reset_() {
    // The mark comes off first, because the avatar is looked up by foe_id_, which is cleared
    // below.
    mark_(false);
    state_.clear();
    foe_id_.clear();
    left_ = 0.0;
    prompt_->dismiss();
    clock_->set_visible(false);
}

void Duel::partner_left(const std::string& id) {
    if (state_.empty() || id != foe_id_) return;
    s_.say(I18n::t("Se terminó el duelo"));
    reset_();
}

void Duel::process(double delta) {
    if (state_.empty()) return;
    left_ -= delta;
    if (state_ == "asked" || state_ == "asking") {
        if (left_ > 0.0) return;
        // An unanswered challenge lapses on both sides.
        if (state_ == "asking") s_.emit("duel_no", Json{{"to", foe_id_}});
        reset_();
        return;
    }
    if (state_ == "countdown" && left_ <= 0.0) {
        // left_ is refilled in the same step as the state change, so the fight doesn't start with
        // an expired clock.
        state_ = "fight";
        left_ = fight_seconds();
        s_.say(I18n::t("¡A pelear!"));
        UiTheme::play("level_up");
    } else if (state_ == "fight" && left_ <= 0.0) {
        // The side whose clock runs out first calls the draw for both. If the other has already
        // finished, its foe_id_ is empty and it ignores the event.
        s_.emit("duel_end", Json{{"to", foe_id_}, {"loser", ""}});
        finish_("");
        return;
    }
    draw_clock_();
}

// Creates the duel on demand as a child of the current scene, which owns it. Returns null when
// there is no scene, so callers must check.
Duel* Duel::get() {
    if (instance) return instance;
    SceneTree* tree = SceneTree::current();
    if (!tree || !tree->current_scene()) return nullptr;
    instance = tree->current_scene()->add_child(std::make_unique<Duel>(PeerSession::of(Online::get())));
    return instance;
}

void Duel::challenge(RemotePeer* remote) {
    if (!remote) return;
    if (Duel* d = get()) d->challenge(remote->user_id, remote->display_name);
}

void Duel::install(Online& online) {
    for (const char* ev : {"duel_ask", "duel_yes", "duel_no", "duel_hit", "duel_end"}) {
        const std::string event = ev;
        online.on_event(event, [event](const Json& data, const std::string& sender) {
            // Incoming events may create the duel, while the departure handlers below use the
            // existing instance, since without one there is nothing to end.
            if (Duel* d = get()) d->on_net(event, data, sender);
        });
    }
    online.player_left.connect(&online, [](const std::string& user) {
        if (instance) instance->partner_left(user);
    });
    online.session_ended.connect(&online, [] {
        // Passing the duel's own foe id satisfies partner_left's check, so the end of the session
        // stops whatever duel is open.
        if (instance) instance->partner_left(instance->foe_id());
    });
    link_player();
}

// The links capture no duel and read instance on each call, so they keep working when a scene
// change replaces it.
void Duel::link_player() {
    PeerLinks::duel_fighting = [](const std::string& id) { return instance && instance->is_fighting(id); };
    PeerLinks::duel_foe = []() -> RemotePeer* { return instance && instance->is_fighting() ? instance->foe_avatar() : nullptr; };
    PeerLinks::duel_lose = [] {
        if (instance) instance->lose_now();
    };
    PeerLinks::duel_send_hit = [](int64_t amount) {
        if (instance) instance->hit(amount);
    };
}

}  // namespace virla
