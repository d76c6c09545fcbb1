#pragma once
// The director of the lagoon east of the village, reached through a glowing mushroom ring at
// the end of the northern path. On the 19th and 20th of October (by the local date) it holds
// the birthday party of Dorquel with one shared boat; on every other day it is the lagoon with
// one sailboat per player. It builds the area on the first entry and keeps it until the world
// ends; entering clears the air, stills the sky and the weather and quiets the world's
// ambience, leaving gives them back. In a shared session the host leads: guests follow its
// "travel" and "clock" events and never enter by themselves.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"
#include "game/world/party_grounds.h"

namespace virla {

class Label;
class Label3D;
class LakeShow;
class PartyGuests;
class PartyMusic;
class Player;
class Pond;
class Sailboat;
class SeaHunt;

class BirthdayParty : public Node3D {
public:
    static constexpr const char* NAME = "Dorquel";
    static inline const glm::vec3 ENTRANCE{0.0f, 0.0f, -116.0f};
    static inline const glm::vec3& CENTER = PartyGrounds::CENTER;
    static constexpr float RADIUS = PartyGrounds::RADIUS;
    static constexpr float RING_RADIUS = PartyGrounds::RING_RADIUS;
    static constexpr float BLOW_RADIUS = 6.0f;
    static inline const glm::vec3& ARRIVAL = PartyGrounds::ARRIVAL;
    static inline const glm::vec3& EXIT = PartyGrounds::EXIT;
    static inline const glm::vec3& LAKE = PartyGrounds::LAKE;
    static constexpr glm::vec2 LAKE_RADII = PartyGrounds::LAKE_RADII;
    static constexpr float DOCK_WIDTH = PartyGrounds::DOCK_WIDTH;
    static constexpr double PARTY_TIME = 0.68;
    static constexpr double SHOW_DUSK = 0.76;
    static constexpr double RING_WAIT = 2.0;
    static inline const Color ENTRANCE_COLOR{1.0f, 0.55f, 0.85f, 1.0f};
    static inline const Color EXIT_COLOR{0.55f, 0.85f, 1.0f, 1.0f};
    static inline const Color BEAM_COLOR{0.55f, 0.85f, 1.0f, 1.0f};
    static inline const Color NOTICE_COLOR{0.65f, 0.9f, 1.0f, 1.0f};
    static constexpr const char* LAGOON = "La Laguna del Faro";
    static constexpr const char* GUESTS_WAIT = "Los eventos los abre el que creó la partida: andá cerca de él.";
    static constexpr const char* BOAT_WAITING = "¡Hay un velero esperando en el lago!";
    // The harpooner of the lagoon's shore: her looks and her gear (slot to item id).
    static inline const std::vector<std::pair<std::string, std::string>> ARPONERA_LOOK{
        {"sex", "hembra"}, {"fur", "gris"}, {"pattern", "atigrado"}, {"eyes", "celeste_gato"}, {"tuft", "colita"}};
    static inline const std::vector<std::pair<std::string, std::string>> ARPONERA_GEAR{
        {"weapon", "spear_t1_watch"}, {"chest", "chest_t0_leather"}, {"hands", "hands_t0_leather"}};

    static BirthdayParty* instance;

    explicit BirthdayParty(std::string name = "BirthdayParty");
    ~BirthdayParty() override;

    // The party under `parent`, made when none exists.
    static BirthdayParty* ensure(Node* parent);
    // Makes sure every night switch brings one into its world.
    static void install();

    // ---- the date rule
    // The local date as (month, day); tests set it, unset it is the system's.
    static inline std::function<std::pair<int, int>()> today;
    static bool is_birthday();

    // ---- entering and leaving
    void enter(bool party);
    void enter() { enter(is_birthday()); }
    void leave();
    bool is_inside() const { return inside_; }
    bool fiesta = false;
    // The lake show ran since the world was loaded (the dusk is shown on entry then).
    bool show_done = false;

    // ---- boats
    // The boat the local player rides, else the local player's own (or the party's), else null.
    Sailboat* boat() const;
    Sailboat* boat_of(const std::string& owner) const;
    const std::vector<std::pair<std::string, WeakRef<Sailboat>>>& boats() const { return boats_; }
    Sailboat* party_boat() const;
    // Makes sure of one boat per listed player (lake mode, inside).
    void ensure_boats();
    // Brings the party's boat onto the lake (party mode).
    Sailboat* reveal_party_boat();
    static std::string my_id();

    // ---- online
    // A "cumple" event of another player.
    void on_net(const Json& data, const std::string& sender);
    // The host's "travel" and "clock" events, as a guest follows them.
    void on_travel(const Json& data, const std::string& sender);
    void on_clock(const Json& data, const std::string& sender);
    // The fields the host's clock event takes from the live director: "in" and "f".
    static Json clock_fields();

    // ---- shapes shared with the boats and the landscape
    static float island_height(float radius, float distance) { return PartyGrounds::island_height(radius, distance); }
    static float dock_gap() { return PartyGrounds::dock_gap(); }
    static std::vector<std::pair<float, float>> fence_spans(int points, float gap) {
        return PartyGrounds::fence_spans(points, gap);
    }
    static glm::vec3 mooring(const glm::vec3& first, int index) { return PartyGrounds::mooring(first, index); }
    PartyGrounds::DockSpan _dock_span = PartyGrounds::dock_span();

    // ---- the area
    bool built() const { return area_.get() != nullptr; }
    Node3D* area() const { return area_.get(); }
    Node3D* party_root() const { return party_root_.get(); }
    Node3D* entrance() const { return entrance_.get(); }
    Pond* pond() const { return pond_.get(); }
    Node3D* beam() const { return beam_.get(); }
    Label3D* sign() const { return sign_.get(); }
    Node3D* harpooner() const { return harpooner_.get(); }
    SeaHunt* hunt() const { return hunt_.get(); }
    bool candles_lit() const { return candles_lit_; }
    // The candles go out (here, or because someone else blew them).
    void blow(bool remote);
    // ---- guests, music and the lake show
    PartyGuests* guests() const { return guests_.get(); }
    LakeShow* show() const { return show_.get(); }
    PartyMusic& music() const { return *music_; }
    // The time the guests hop to: the music's position, else the seconds since entering.
    double song_time() const;

    // The landscape round the lake, made by the scenery's builder when one is installed.
    static inline std::function<void(BirthdayParty&, Node3D& area)> build_scenery;

protected:
    void enter_tree() override;
    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    Player* player_() const;
    void build_();
    void build_lake_(Node3D* area);
    void build_party_();
    void set_mode_(bool party);
    void leave_(bool move_player);
    void keep_on_islet_(Player* p);
    void notice_(const std::string& text);
    void fade_notices_(double delta);
    void place_entrance_();
    void add_beam_(const glm::vec3& at);
    void remove_beam_();
    void drop_boat_(Sailboat* b);
    std::unique_ptr<Sailboat> new_boat_(const std::string& name, const std::string& owner, const std::string& shown,
                                        const glm::vec3& home);
    void forget_party_boat_();
    void place_harpooner_();
    void ensure_hunt_();
    void drop_hunt_();

    bool inside_ = false;
    double since_ = 0.0;
    double party_time_ = 0.0;
    bool candles_lit_ = true;
    std::string host_place_;
    std::vector<std::string> peer_ids_;  // the other players the boats were made for  // the host's place by its last clock event
    WeakRef<Node3D> entrance_;
    WeakRef<Node3D> area_;
    WeakRef<Node3D> party_root_;
    WeakRef<Pond> pond_;
    WeakRef<Node3D> beam_;
    WeakRef<Label3D> sign_;
    WeakRef<Node3D> harpooner_;
    WeakRef<SeaHunt> hunt_;
    WeakRef<Node3D> harpoon_seller_;
    std::vector<std::pair<std::string, WeakRef<Sailboat>>> boats_;
    WeakRef<Sailboat> boat_;
    WeakRef<Sailboat> party_boat_;
    std::vector<int> handlers_;
    std::vector<std::pair<WeakRef<Label>, double>> notices_;
    // Guests, music and the lake show.
    void show_step_(double delta);
    WeakRef<PartyGuests> guests_;
    WeakRef<LakeShow> show_;
    std::unique_ptr<PartyMusic> music_;
};

}  // namespace virla
