/*
 * Compares the revision of a slot's file with the one in its cloud row and with the pair seen
 * last, then uploads, downloads or leaves the slot alone. A full sync walks the slots one after
 * another, while single uploads and deletes run on their own between syncs. The backend answers
 * through callbacks, so the sync and upload flows take a ticket for the account first and drop the
 * answer if the account has changed. Flags kept per slot put these flows in order: a delete waits
 * for an upload in flight, and a save made meanwhile is sent afterwards.
 */
#include "game/services/cloud_saves.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <memory>
#include <set>

#include "core/rules/character_state.h"
#include "core/rules/game_data.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "game/services/game_state.h"
#include "game/services/online.h"

namespace virla {

CloudSaves* CloudSaves::instance = nullptr;

namespace {
constexpr int SLOT_TOTAL = SaveSlots::SLOT_COUNT;

// Accepts 3 and 3.0 but not 3.5 or a text. as_int does not check the type itself, so call it only
// on a value that has passed this test.
bool whole(const Json& v) { return v.is_number_integer() || (v.is_number_float() && v.get<double>() == double(int64_t(v.get<double>()))); }
int64_t as_int(const Json& v) { return v.is_number_integer() ? v.get<int64_t>() : int64_t(v.get<double>()); }
}  // namespace

// ---- the decision

std::string CloudSync::decide(int64_t local, int64_t cloud, int64_t known_local, int64_t known_cloud) {
    if (local < 0 && cloud < 0) return NOTHING;
    if (cloud < 0) return UPLOAD;
    if (local < 0) return DOWNLOAD;
    // With known revisions 100 and 100, local 120 and cloud 110 have both changed and the larger
    // wins, so the slot goes up; a tie also goes up. Local 100 and cloud 110 means only the cloud
    // moved, so it comes down.
    const bool local_changed = local > known_local;
    const bool cloud_changed = cloud > known_cloud;
    if (local_changed && cloud_changed) return local >= cloud ? UPLOAD : DOWNLOAD;
    if (local_changed) return UPLOAD;
    if (cloud_changed) return DOWNLOAD;
    return NOTHING;
}

bool CloudSync::conflict(int64_t local, int64_t cloud, int64_t known_local, int64_t known_cloud) {
    return local >= 0 && cloud >= 0 && local > known_local && cloud > known_cloud;
}

// ---- wiring

void CloudSaves::attach(Online* online, GameState* state, const GameData* data) {
    online_ = online;
    state_ = state;
    data_ = data;
    if (!online_) return;
    // This replaces any function assigned to rest earlier, so a substitute has to be assigned
    // after attach. The service is captured by pointer and must outlive the calls made through it.
    rest = [online](const std::string& method, const std::string& path, const Json& body, const std::string& prefer,
                    std::function<void(const Answer&)> done) {
        online->rest(
            method, path, body, [done](const Online::RestAnswer& a) { done({a.code, a.data}); }, prefer);
    };
    online_->signed_in.connect(this, [this] { sync(); });
}

bool CloudSaves::available() const { return online_ && state_ && rest && online_->logged_in(); }

// Taken before a request and checked with still_ in its answer, so that a late answer for one
// account is not applied to another.
CloudSaves::Ticket CloudSaves::ticket_() const { return {online_->account_epoch(), online_->user_id}; }

bool CloudSaves::still_(const Ticket& t) const {
    return available() && online_->account_epoch() == t.epoch && online_->user_id == t.user;
}

int64_t CloudSaves::local_revision_(int index) const {
    const std::string path = state_->slot_path(index);
    Json dict;
    // A damaged slot counts as absent, so the cloud copy can restore it.
    if (SaveSlots::read_object(path, &dict) != SaveSlots::Read::OK) return -1;
    // The revision is the file's modification time in whole seconds, so writing a downloaded copy
    // gives the slot a new local revision that differs from the cloud's.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtime);
}

// ---- the known-state file

std::string CloudSaves::known_path_() const {
    return (std::filesystem::path(state_->save_dir) / KNOWN_FILE).string();
}

// Entries are stored by slot number from 1, as a text such as "[250, 100]", and returned by index
// from 0. A malformed entry is skipped, which makes its slot look as if it had never been synced.
CloudSaves::Known CloudSaves::read_known(const std::string& user) const {
    Known known;
    if (!state_) return known;
    ConfigFile file(known_path_());
    if (!file.load().empty()) return known;
    for (int i = 0; i < SLOT_TOTAL; ++i) {
        auto v = file.get(user, std::to_string(i + 1));
        if (!v || !std::holds_alternative<std::string>(*v)) continue;
        JsonParseResult pair = parse_json(std::get<std::string>(*v), {4});
        if (!pair.ok || !pair.value.is_array() || pair.value.size() != 2 || !whole(pair.value[0]) ||
            !whole(pair.value[1]))
            continue;
        known[i] = {as_int(pair.value[0]), as_int(pair.value[1])};
    }
    return known;
}

void CloudSaves::write_known(const std::string& user, const Known& known) const {
    if (!state_) return;
    ConfigFile file(known_path_());
    // The file is loaded first so that other accounts' sections survive the save. This account's
    // section is then rebuilt, which drops the slots missing from the map.
    file.load();
    file.erase_section(user);
    for (const auto& [i, pair] : known)
        file.set(user, std::to_string(i + 1), strf("[%d, %d]", {pair.first, pair.second}));
    std::error_code ec;
    std::filesystem::create_directories(state_->save_dir, ec);
    if (std::string err = file.save(); !err.empty()) log::error("[nube] " + err);
}

// ---- one slot each way

bool CloudSaves::download_(int index, const Json& datos) {
    if (!datos.is_object()) return false;
    ErrorList errors;
    // The record is migrated and parsed only to prove it can be read; what gets written below is
    // the record as received. Without game data no character can be built, so the download is
    // refused before the slot is touched.
    Json current = CharacterState::migrate(datos, errors);
    CharacterPtr c;
    if (errors.empty() && data_ && data_->progression)
        c = CharacterState::from_dict(current, *data_->progression, data_->items, errors);
    if (!c || !errors.empty()) {
        if (errors.empty()) errors.push_back("sin datos del juego para leerla");
        log::warning(strf("[nube] la ranura %d de la nube no se puede leer: queda la de acá (%s)",
                          {index + 1, join(errors, "; ")}));
        return false;
    }
    std::string old;
    if (read_text_file(state_->slot_path(index), &old)) state_->write_backup(index, old);
    const bool ok = state_->write_slot(index, dump_json_sorted(datos));
    log::info(strf("[nube] ranura %d %s", {index + 1, ok ? "bajada de la nube" : "sin bajar"}));
    return ok;
}

void CloudSaves::post_(int index, int64_t revision, const Ticket& t, std::function<void(bool)> done) {
    Json dict;
    // Here done runs before post_ returns, so callers must have set their flags beforehand.
    if (revision < 0 || SaveSlots::read_object(state_->slot_path(index), &dict) != SaveSlots::Read::OK) {
        done(false);
        return;
    }
    // The revision comes from the caller, which records the same number as known once the post
    // succeeds. The Prefer header makes the post replace an existing row instead of failing on the
    // duplicate.
    Json body = {{"user_id", t.user}, {"ranura", index + 1}, {"datos", dict}, {"guardada", revision}};
    rest("POST", TABLE, body, "resolution=merge-duplicates,return=minimal", [this, index, t, done](const Answer& a) {
        // An answer that arrives after the account changed counts as not uploaded, whatever its
        // code, so nothing is recorded for it.
        const bool ok = still_(t) && (a.code == 200 || a.code == 201 || a.code == 204);
        log::info(strf("[nube] ranura %d %s", {index + 1, ok ? std::string("subida") : strf("sin subir (%d)", {a.code})}));
        done(ok);
    });
}

// ---- the full sync

struct SyncRun {
    uint64_t epoch = 0;
    std::string user;
    std::array<Json, SaveSlots::SLOT_COUNT> rows;
    std::array<bool, SaveSlots::SLOT_COUNT> unreadable{};
    CloudSaves::Known known;
    int downloaded = 0;
};

void CloudSaves::sync() {
    if (syncing_ || !available()) return;
    syncing_ = true;
    // Slots deleted during an earlier run must not be skipped in this one.
    forgotten_.clear();
    const Ticket t = ticket_();
    rest("GET", std::string(TABLE) + "?select=ranura,guardada,datos", Json(), "", [this, t](const Answer& a) {
        if (!still_(t)) {
            syncing_ = false;  // the account is gone: nothing is written for it
            return;
        }
        if (a.code != 200 || !a.data.is_array()) {
            log::warning(strf("[nube] no se pudieron traer las partidas (%d)", {a.code}));
            syncing_ = false;
            return;
        }
        auto run = std::make_shared<SyncRun>();
        run->epoch = t.epoch;
        run->user = t.user;
        for (const Json& row : a.data) {
            if (!row.is_object()) continue;
            auto r = row.find("ranura");
            if (r == row.end() || !whole(*r) || as_int(*r) < 1 || as_int(*r) > SLOT_TOTAL) continue;
            const int i = int(as_int(*r)) - 1;
            auto g = row.find("guardada");
            auto d = row.find("datos");
            // A row that is not what it should be leaves its slot alone.
            if ((g != row.end() && !whole(*g)) || (d != row.end() && !d->is_object())) {
                // Without this mark the slot would look absent from the cloud, and the local copy
                // would be uploaded over the row.
                run->unreadable[size_t(i)] = true;
                continue;
            }
            run->rows[size_t(i)] = row;
        }
        run->known = read_known(t.user);
        sync_slot_(0, run);
    });
}

// Each step handles one slot and calls the next when done, directly or from the upload's answer.
// The account is checked again at every step because it may change while an upload is out.
void CloudSaves::sync_slot_(int index, std::shared_ptr<SyncRun> run) {
    const Ticket t{run->epoch, run->user};
    if (!still_(t)) {
        syncing_ = false;
        return;
    }
    if (index >= SLOT_TOTAL) {
        // The run's map was read before these deletes, so writing it back as it is would restore
        // the pairs that forget() removed from the file.
        for (int gone : forgotten_) run->known.erase(gone);
        write_known(run->user, run->known);
        syncing_ = false;
        synced.emit(run->downloaded);
        return;
    }
    auto next = [this, index, run] { sync_slot_(index + 1, run); };
    if (run->unreadable[size_t(index)] || forgotten_.count(index)) {
        if (run->unreadable[size_t(index)])
            log::warning(strf("[nube] la ranura %d de la nube no es válida: no se toca", {index + 1}));
        next();
        return;
    }
    const Json& row = run->rows[size_t(index)];
    const int64_t local = local_revision_(index);
    int64_t cloud = -1;
    if (row.is_object() && row.contains("guardada")) cloud = as_int(row["guardada"]);
    // A slot without a known pair gets zeros, so any copy dated after 0 counts as changed, and if
    // both exist the newer one wins.
    const auto k = run->known.count(index) ? run->known[index] : std::pair<int64_t, int64_t>{0, 0};
    const std::string what = CloudSync::decide(local, cloud, k.first, k.second);
    if (what == CloudSync::DOWNLOAD) {
        const Json datos = row.value("datos", Json());
        // The known pair is left as it was here, so a later sync still sees the cloud copy as
        // changed.
        if (state_->playing && state_->slot == index) {
            // The character being played is never replaced under the player: the cloud copy waits as the backup.
            if (datos.is_object()) state_->write_backup(index, dump_json_sorted(datos));
            log::info(strf("[nube] ranura %d en juego: la copia de la nube queda como respaldo", {index + 1}));
        } else if (download_(index, datos)) {
            // The local revision is read again because the download rewrote the file. With cloud
            // revision 100 and a file written at 250 the pair is [250, 100], so the next sync
            // finds neither side changed.
            run->known[index] = {local_revision_(index), cloud};
            ++run->downloaded;
        }
        next();
        return;
    }
    if (what == CloudSync::UPLOAD) {
        if (CloudSync::conflict(local, cloud, k.first, k.second) && row.contains("datos"))
            state_->write_backup(index, dump_json_sorted(row["datos"]));
        // Set before the post, so that a forget() during it waits for the upload to end instead of
        // sending its delete too early.
        uploading_[index] = true;
        post_(index, local, t, [this, index, local, run, next](bool ok) {
            // Both numbers are the local revision, since that is what the post stored in the cloud
            // row. forget_after_ has to be checked before end_upload_, which erases the entry.
            if (ok && !forget_after_.count(index)) run->known[index] = {local, local};
            end_upload_(index);
            next();
        });
        return;
    }
    next();
}

// ---- after a save

void CloudSaves::upload(int index) {
    if (!available() || syncing_ || index < 0 || index >= SLOT_TOTAL) return;
    if (uploading_[index]) {
        // Several saves during one upload collapse into a single further upload, which reads the
        // file as it is by then.
        pending_[index] = true;
        return;
    }
    uploading_[index] = true;
    const Ticket t = ticket_();
    const int64_t revision = local_revision_(index);
    // One extra read: the cloud's revision against the one seen last, so a copy saved on
    // another device since then is kept as the backup instead of being overwritten.
    rest("GET", strf("%s?select=guardada,datos&ranura=eq.%d", {TABLE, index + 1}), Json(), "",
         [this, index, t, revision](const Answer& a) {
             if (!still_(t)) {
                 end_upload_(index);
                 return;
             }
             if (a.code != 200 || !a.data.is_array()) {
                 log::warning(strf("[nube] ranura %d sin subir (%d)", {index + 1, a.code}));
                 end_upload_(index);
                 return;
             }
             const Known known = read_known(t.user);
             // With no known pair this is 0, so an existing cloud row with any other revision is
             // treated as foreign and kept as the backup.
             const int64_t seen = known.count(index) ? known.at(index).second : 0;
             for (const Json& row : a.data) {
                 if (!row.is_object() || !row.contains("guardada") || !whole(row["guardada"])) continue;
                 if (as_int(row["guardada"]) != seen && row.contains("datos") && row["datos"].is_object()) {
                     state_->write_backup(index, dump_json_sorted(row["datos"]));
                     log::info(strf("[nube] ranura %d cambió en otro lado: esa copia queda como respaldo", {index + 1}));
                 }
             }
             post_(index, revision, t, [this, index, t, revision](bool ok) {
                 if (ok && !forget_after_.count(index) && still_(t)) {
                     // Read again rather than reusing the earlier map, because a forget() of
                     // another slot may have rewritten the file while the post was out.
                     Known k = read_known(t.user);
                     k[index] = {revision, revision};
                     write_known(t.user, k);
                 }
                 end_upload_(index);
             });
         });
}

void CloudSaves::end_upload_(int index) {
    // Cleared first, or the upload() below would find its own slot busy and only mark it pending
    // again. A waiting delete takes precedence over a waiting upload and discards it.
    uploading_[index] = false;
    if (forget_after_.count(index)) {
        forget_after_.erase(index);
        pending_.erase(index);
        send_delete_(index);
        return;
    }
    if (pending_[index]) {
        pending_.erase(index);
        upload(index);
    }
}

// ---- deleting

void CloudSaves::forget(int index) {
    if (!available() || index < 0 || index >= SLOT_TOTAL) return;
    const std::string user = online_->user_id;
    Known k = read_known(user);
    k.erase(index);
    write_known(user, k);
    pending_.erase(index);
    // The running sync holds rows fetched before this delete and could otherwise download the slot
    // again.
    if (syncing_) forgotten_.insert(index);
    if (uploading_[index]) {
        // The delete follows the upload in flight, so the slot does not come back.
        forget_after_[index] = true;
        return;
    }
    send_delete_(index);
}

void CloudSaves::send_delete_(int index) {
    if (!available()) return;
    // A count rather than a flag, because a second delete for the slot may start before the first
    // is answered; uploading() reports the slot busy until the count is back to zero.
    ++deleting_[index];
    rest("DELETE", strf("%s?ranura=eq.%d", {TABLE, index + 1}), Json(), "return=minimal", [this, index](const Answer& a) {
        --deleting_[index];
        log::info(strf("[nube] ranura %d borrada de la nube (%d)", {index + 1, a.code}));
    });
}

}  // namespace virla
