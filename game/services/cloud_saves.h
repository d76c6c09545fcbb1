#pragma once
// Cloud copies of the save slots: every slot is reconciled with its copy on the backend
// after each sign-in, a slot goes up after each save, and a deleted slot's copy is deleted.
// Without an online service, or outside a sign-in, every call does nothing.
//
// No progress is lost silently: a copy that is about to be replaced is kept as the slot's
// backup first; the character being played is never overwritten by a download (the cloud
// copy becomes its backup); and an upload first reads the cloud's revision, so a copy saved
// elsewhere since the last sync survives as the backup.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/util/json.h"
#include "engine/scene/signal.h"

namespace virla {

class Online;
class GameState;
struct GameData;
struct SyncRun;

// The decision for one slot from its revisions (whole seconds, -1 for an absent copy).
struct CloudSync {
    static constexpr const char* UPLOAD = "subir";
    static constexpr const char* DOWNLOAD = "bajar";
    static constexpr const char* NOTHING = "";
    static std::string decide(int64_t local, int64_t cloud, int64_t known_local, int64_t known_cloud);
    static bool conflict(int64_t local, int64_t cloud, int64_t known_local, int64_t known_cloud);
};

class CloudSaves : public Trackable {
public:
    static constexpr const char* TABLE = "/rest/v1/virla_partidas";
    static constexpr const char* KNOWN_FILE = "nube.cfg";

    // The cloud copies of the run; null when nobody set them up.
    static CloudSaves* instance;

    // One REST call as `rest` of the online service makes it.
    struct Answer {
        int code = 0;
        Json data;
    };
    using RestFn = std::function<void(const std::string& method, const std::string& path, const Json& body,
                                      const std::string& prefer, std::function<void(const Answer&)> done)>;

    CloudSaves() = default;
    ~CloudSaves() override = default;

    // Joins the online service (sync on every sign-in, REST through it), the slots of
    // the game state and the data that cloud records are read against.
    void attach(Online* online, GameState* state, const GameData* data);
    // The REST function (the online service's by default).
    RestFn rest;

    // Whether a session is held.
    bool available() const;
    bool syncing() const { return syncing_; }
    // Whether the slot's upload (or the delete that follows it) is still on its way.
    bool uploading(int index) const {
        auto it = uploading_.find(index);
        auto d = deleting_.find(index);
        return (it != uploading_.end() && it->second) || (d != deleting_.end() && d->second > 0);
    }

    // Reconciles the five slots with the cloud.
    void sync();
    // Sends the slot's file to the backend in the background; nothing outside a
    // sign-in, during a sync or for a negative index.
    virtual void upload(int index);
    // Drops the slot's cloud copy; nothing outside a sign-in.
    virtual void forget(int index);

    // After a completed sync, with the number of slots downloaded.
    Signal<int> synced;

    // The pair [local, cloud] seen at the last sync of each slot of an account.
    using Known = std::map<int, std::pair<int64_t, int64_t>>;
    Known read_known(const std::string& user) const;
    void write_known(const std::string& user, const Known& known) const;

private:
    struct Ticket {
        uint64_t epoch = 0;
        std::string user;
    };
    Ticket ticket_() const;
    // Whether the account the ticket was taken for is still the signed-in one.
    bool still_(const Ticket& t) const;
    int64_t local_revision_(int index) const;
    // Writes a cloud record over the slot; whether it was written.
    bool download_(int index, const Json& datos);
    // Posts the slot's file with a revision; `done` gets whether it went up.
    void post_(int index, int64_t revision, const Ticket& t, std::function<void(bool)> done);
    void sync_slot_(int index, std::shared_ptr<SyncRun> run);
    void end_upload_(int index);
    void send_delete_(int index);
    std::string known_path_() const;

    Online* online_ = nullptr;
    GameState* state_ = nullptr;
    const GameData* data_ = nullptr;
    bool syncing_ = false;
    std::map<int, bool> uploading_;
    std::map<int, bool> pending_;
    // Slots deleted while their upload was in flight: the delete goes when the upload ends.
    std::map<int, bool> forget_after_;
    // Slots deleted while a sync runs: the sync leaves them alone.
    std::set<int> forgotten_;
    std::map<int, int> deleting_;
};

}  // namespace virla
