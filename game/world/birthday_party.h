#pragma once
// The director of the lagoon east of the village, reached through a glowing mushroom ring at
// the end of the northern path. On the 19th and 20th of October (by the local date) it holds
// the birthday party of Dorquel with one shared boat; on every other day it is the lagoon with
// one sailboat per player. It builds the area on the first entry and keeps it until the world
// ends; entering clears the air, stills the sky and the weather and quiets the world's
// ambience, leaving gives them back. In a shared session the host leads: guests follow its
// "travel" and "clock" events and never enter by themselves.
#include <ctime>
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

class Control;
class CpuParticles3D;
class Label;
class Label3D;
struct ViewPicture;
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

    // ---- cake, gift and letter (party_cake.cpp)
    static constexpr const char* LETTER = "birthday.json";
    static constexpr double GIFT_DELAY = 2.5;
    static inline const glm::vec3 GIFT_AT{2.4f, 0.0f, 7.4f};
    static constexpr float GIFT_RADIUS = 1.5f;
    static inline const Color PASTELS[6] = {{1.0f, 0.55f, 0.7f, 1.0f},  {1.0f, 0.85f, 0.4f, 1.0f},
                                            {0.55f, 0.85f, 1.0f, 1.0f}, {0.7f, 0.95f, 0.6f, 1.0f},
                                            {0.85f, 0.65f, 1.0f, 1.0f}, {1.0f, 0.68f, 0.45f, 1.0f}};
    static constexpr const char* HINT = "Acercate a la torta y soplá las velas";
    static constexpr const char* TITLE = "¡Feliz cumpleaños, %s!";
    static constexpr const char* GIFT_LABEL = "¡Un regalo para %s!";
    // The letter's folder (the game's data folder when empty; tests give their own).
    static inline std::string letter_dir;
    // The letter: {"to", "from", "letter"}, the file's fields over the defaults, read anew each call.
    static Json letter_data();
    // The candles go out; `local` when the local player blew them (it is then told to the others).
    void blow(bool local);
    Node3D* gift() const { return gift_.get(); }
    bool gift_opened() const { return gift_opened_; }
    Control* letter() const;
    void close_letter();
    // What the guests and the lake show add to the party's moments (set by their builders):
    // fireworks over the party, and the guests cheering (`posing` at the photo's smile).
    std::function<void(BirthdayParty&, int count)> fireworks;
    std::function<void(BirthdayParty&, bool posing)> guests_cheer;

    // ---- the group photo (party_photo.cpp)
    static constexpr int PHOTO_COUNT = 3;
    static constexpr double PHOTO_SHOW = 9.0;
    static constexpr const char* PHOTO_NAME = "cumple_%s.png";
    // The polaroid's tilt: −4° (counter-clockwise on screen).
    static constexpr float POLAROID_TILT = -4.0f * 3.14159265358979f / 180.0f;
    // Takes the shared photo; `local` when the local player started it (it is then broadcast).
    void photo(bool local);
    bool photo_busy() const { return photo_busy_; }
    // The photo's file name for a local date-time: cumple_YYYY-MM-DD_HH-MM-SS.png.
    static std::string photo_file_name(const std::tm& local);
    // The folders a photo is tried in, in order: "Virla" under the pictures folder on release
    // builds (when there is one), then "fotos" in the per-user data folder.
    static std::vector<std::string> photo_dirs(bool release, const std::string& pictures, const std::string& user_data);
    // Writes the PNG into the first folder that takes it; the path written, or "".
    static std::string save_photo_in(const std::vector<std::string>& dirs, const std::string& name,
                                     const std::vector<uint8_t>& png);
    // Saves a taken picture: offered as a download on the web build (the file name comes back),
    // else written into the first of this system's folders that takes it (its path); "" when
    // the picture is empty or nothing took it.
    static std::string store_photo(const ViewPicture& picture);
    // The folders tried on this system (tests give their own).
    static inline std::function<std::vector<std::string>()> photo_folders;
    // How the view is captured (the running loop's capture; tests give their own).
    static inline std::function<bool(std::function<void(const ViewPicture&)>)> capture;
    // Whether a photo is offered as a download rather than written (the web build).
    static bool photo_download;
    Control* polaroid() const;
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
    void hide_outer_horizons_(bool hide);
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
    void build_cake_(Node3D* root);
    void place_gift_();
    void step_gift_(Player* p);
    void open_gift_();
    void show_letter_();
    Node* ui_();
    void show_polaroid_(const ViewPicture& picture);

    bool inside_ = false;
    double since_ = 0.0;
    double party_time_ = 0.0;
    bool candles_lit_ = true;
    std::string host_place_;
    std::vector<std::string> peer_ids_;  // the other players the boats were made for  // the host's place by its last clock event
    WeakRef<Node3D> entrance_;
    // The world's own horizons, hidden while the player is inside.
    std::vector<WeakRef<Node3D>> hidden_horizons_;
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
    // cake, gift, letter and photo
    WeakRef<Node3D> flames_;
    WeakRef<Label3D> hint_, title_, gift_label_;
    WeakRef<Node3D> gift_, lid_;
    WeakRef<Control> letter_, polaroid_;
    bool gift_opened_ = false, on_gift_ = false, photo_busy_ = false;
    double photo_clock_ = 0.0, last_remote_save_ = -1.0e9;
    // Guests, music and the lake show.
    void show_step_(double delta);
    WeakRef<PartyGuests> guests_;
    WeakRef<LakeShow> show_;
    std::unique_ptr<PartyMusic> music_;
};

}  // namespace virla
