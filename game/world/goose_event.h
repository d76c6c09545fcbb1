#pragma once
// The daily goose event. Once a day a goose waits on the east road; talking to it opens
// its joke question, and any answer takes the player (and the guests of a session who
// stand near the host) to the corral far from the map: timed waves of geese, hens and
// forest mobs, then the goose boss with its telegraphed abilities, then the way back.
// The host or a player alone runs everything; a guest mirrors the host's arena through
// the "travel" and "goose" messages.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class CanvasLayer;
class GooseCorral;
class GooseFrenzy;
class GooseSpot;
class Label;
class Mob;
class PanelContainer;
class Player;
struct ProgressionConfig;

class GooseEvent : public Node3D {
public:
    enum class Phase { IDLE = 0, WAITING = 1, TALKING = 2, PAUSE = 3, WAVES = 4, BOSS = 5, WON = 6, ENDING = 7 };

    static GooseEvent* instance;

    static inline const glm::vec3 SPOT{44.0f, 0.0f, 6.0f};
    static constexpr const char* MODEL = "assets/game/ganso/ganso";
    static constexpr const char* LIBRARY = "assets/game/ganso/ganso_anims";
    static constexpr double FIRST_PAUSE = 2.5;
    static constexpr double HUD_EVERY = 1.0;
    // A visiting guest whose host sends no "hud" for this long goes back by itself.
    static constexpr double HOST_SILENCE = 10.0;
    // Guests within this ground distance of the host follow it into the arena.
    static constexpr float FOLLOW_RADIUS = 15.0f;

    // The fight.
    static inline const std::vector<std::string> FOREST = {"rastrero", "zorro", "bruto"};
    static inline const Color GOOSE_COLOR{1.0f, 0.82f, 0.25f, 1.0f};
    static inline const Color HONK_COLOR = GOOSE_COLOR;
    static inline const Color CHARGE_COLOR{1.0f, 0.55f, 0.2f, 1.0f};
    static inline const Color EGG_COLOR{1.0f, 0.45f, 0.75f, 1.0f};
    static inline const Color FEATHER_COLOR{0.5f, 0.85f, 1.0f, 1.0f};
    static inline const Color YOLK{1.0f, 0.78f, 0.2f, 1.0f};
    static inline const Color RAGE_COLOR{1.0f, 0.36f, 0.2f, 1.0f};
    static inline const Color TIRED_DUST{0.82f, 0.72f, 0.56f, 1.0f};
    static constexpr float TIRED_AURA = 0.2f;
    static constexpr float RAGE_BEAM = 18.0f;
    static constexpr float CHARGE_CRASH = 2.6f;
    static constexpr float FEATHER_LENGTH = 1.1f;
    static constexpr float EGG_DROP = 9.0f;
    static constexpr double EGG_FALL = 0.45;
    static constexpr float BOSS_FRENZY = 0.15f;
    static constexpr float RAGE_FRENZY = 0.55f;
    // The clip the boss plays for an ability ("" for none).
    static std::string spell_clip(const std::string& ability);

    // The notes the event shows (and the host sends, untranslated).
    static constexpr const char* NOTE_START = "¡RAMPAGE!";
    static constexpr const char* NOTE_WAVE = "Oleada %d de %d";
    static constexpr const char* NOTE_CLEARED = "¡Oleada superada!";
    static constexpr const char* NOTE_BOSS = "¡El Ganso Loco!";
    static constexpr const char* NOTE_ASSEMBLY = "¡Asamblea!";
    static constexpr const char* NOTE_RAGE = "¡El Ganso Loco se volvió LOCO!";
    static constexpr const char* NOTE_WON = "¡Le ganaste al Ganso Loco!";
    static constexpr const char* NOTE_TIME = "¡Se acabó el tiempo!";
    static constexpr const char* HEARD = "¡Se escucha un graznido en el camino del este!";
    static constexpr const char* GUEST_REFUSAL = "Los eventos los abre el que creó la partida: andá cerca de él.";

    explicit GooseEvent(std::string name = "GooseEvent");
    ~GooseEvent() override;

    // The event under `parent`, made when none is live.
    static GooseEvent* ensure(Node* parent);
    // Makes sure every night switch brings one into its world.
    static void install();
    // A goose model of `height` metres: the goose scene with the goose clip library, playing "Idle".
    static std::unique_ptr<Node3D> make_model(float height);
    // The local calendar date, "YYYY-MM-DD".
    static std::string today();
    // What `today` reads (tests set a fixed day).
    static inline std::function<std::string()> today_source;
    // Opens the joke question for the event (the windows install it): the dialog calls
    // `question_answered` or `question_closed`; false when no dialog could be made.
    static inline std::function<bool(GooseEvent&)> open_question;

    Phase phase = Phase::IDLE;
    bool is_running() const;
    bool visiting() const { return visiting_; }

    void show_goose(const glm::vec3& at);
    void talk();
    void question_answered();
    void question_closed();
    bool summon_here();
    bool start_now();
    bool skip_to_boss();
    void visit_corral();
    void leave_corral(const glm::vec3& at);
    // One "goose" message and one "travel" message, with the checked sender.
    void on_net(const Json& data, const std::string& sender = "");
    void on_travel(const Json& data, const std::string& sender = "");

    // --- The fight (also driven by name by the capture scene) ---
    void _assembly();
    void _boss_ability();
    // Plays one ability from its "ab" message (the host right after choosing it, a guest on arrival).
    void play_ability(const Json& ab);
    double _ability_left = 0.0;
    double _assembly_left = 0.0;

    // --- Reading ---
    GooseSpot* spot() const;
    GooseCorral* arena() const;
    Mob* boss() const;
    int64_t wave() const { return wave_; }
    std::vector<Mob*> wave_mobs() const;
    std::vector<Mob*> goslings() const;
    int64_t abilities_used() const { return used_; }
    int64_t assembly_calls() const { return calls_; }
    bool raged() const { return raged_; }
    double tired_left() const { return tired_left_; }
    double elapsed() const { return elapsed_; }
    double pause_left() const { return pause_left_; }
    double won_left() const { return won_left_; }
    glm::vec3 return_point() const { return return_point_; }
    float frenzy_level() const;
    const std::string& status_text() const { return status_; }
    const std::string& notice_text() const { return notice_text_; }
    CanvasLayer* overlay() const { return overlay_; }
    bool status_shown() const;
    // The last "ab" message built or received.
    const Json& last_ability() const { return last_ab_; }
    // The status line for a phase and its numbers (the host's own or a guest's "hud").
    static std::string status_line(const ProgressionConfig& cfg, int phase, int64_t wave, double seconds_left,
                                   int64_t alive, int64_t won_seconds);
    // A received note's text filled in, or "" when its text is unknown to the translation
    // tables or its arguments do not match the text's placeholders.
    static std::string fill_note(const std::string& text, const Json& args);
    // A received position: a list of three numbers brought inside the arena, else the centre.
    static glm::vec3 read_point(const Json& value);
    // Brings a point inside the fighting disc (its height kept).
    static glm::vec3 inside_arena(const glm::vec3& p);

    // The source of the event's random draws (egg spots), rolls in [0, 1).
    std::function<double()> roll;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    // --- lifecycle (goose_event.cpp) ---
    Player* player_() const;
    bool hosting_() const;
    bool guest_() const;
    void send_(const std::string& event, const Json& data) const;
    void build_overlay_();
    void daily_check_();
    glm::vec3 lowered_(const glm::vec3& p) const;
    void start_();
    void end_(bool won);
    void cleanup_();
    void note_(const std::string& text, const Json& args = Json::array());
    void notice_(const std::string& shown);
    void refresh_status_();
    void on_died_();
    void on_respawned_();
    void guest_step_(double delta);
    const ProgressionConfig& cfg_() const;
    int64_t level_() const;
    void feathers_(const glm::vec3& at, int count);

    // --- fight (goose_fight.cpp) ---
    void next_wave_();
    void on_killed_(Node* node);
    void summon_boss_();
    void win_();
    void boss_step_(double delta);
    void rage_check_();
    void rage_fx_();
    void tire_();
    void tired_fx_();
    void wake_();
    void frenzy_step_(double delta);
    void find_frenzy_();
    Mob* guest_boss_();
    void honk_land_(const glm::vec3& at);
    void charge_run_(const glm::vec3& from, const glm::vec3& to);
    void egg_rain_(const std::vector<glm::vec3>& spots);
    void feather_ring_(int ring);
    double roll_();

    WeakRef<GooseSpot> spot_;
    WeakRef<GooseCorral> arena_;
    std::vector<WeakRef<Mob>> alive_;
    std::vector<WeakRef<Mob>> goslings_;
    WeakRef<Mob> boss_;
    WeakRef<GooseFrenzy> frenzy_;
    int64_t wave_ = 0;
    bool visiting_ = false;
    double hud_left_ = 0.0;
    double elapsed_ = 0.0;
    double pause_left_ = 0.0;
    double won_left_ = 0.0;
    glm::vec3 return_point_ = SPOT;
    // The fight.
    int64_t used_ = 0;
    int64_t calls_ = 0;
    bool raged_ = false;
    float frenzy_base_ = BOSS_FRENZY;
    double burst_left_ = 0.0;
    double tired_left_ = 0.0;
    uint64_t fight_ = 0;  // grows with every fight; scheduled landings of an old one do nothing
    Json last_ab_ = Json::object();
    // A guest's visit: who leads it, where it came from and when the host last spoke.
    std::string host_id_;
    glm::vec3 visit_from_{0.0f};
    double host_silent_ = 0.0;
    // The overlay.
    CanvasLayer* overlay_ = nullptr;
    PanelContainer* plate_ = nullptr;
    Label* status_label_ = nullptr;
    Label* notice_label_ = nullptr;
    std::string status_;
    std::string notice_text_;
    double notice_age_ = 1e9;
    bool checked_ = false;
    std::vector<int> net_handles_;
    std::mt19937 rng_{0x67616e73u};
};

}  // namespace virla
