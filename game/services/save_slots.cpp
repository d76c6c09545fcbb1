/*
 * Maps slot indices to files in the save folder and reads, writes, deletes and recovers them.
 * Reads and slot checks first try to take back a leftover temporary file, so a save whose final
 * rename did not happen still counts as present. Writes go through one atomic routine that creates
 * the folder when needed, while recovery and the old-save move use a plain rename that tests can
 * make fail. Nothing is cached: each question is answered from the disk.
 */
#include "game/services/save_slots.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/platform/platform.h"

namespace virla {

namespace fs = std::filesystem;

namespace {

std::string numbered(const char* pattern, int number) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, number);
    return buf;
}

std::string join_path(const std::string& dir, const std::string& file) { return (fs::path(dir) / file).string(); }

// Anything at the path counts, a folder too, and a failed stat for whatever reason counts as
// absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A bare file name has no parent to create, and a folder that already exists is no error. `reason`
// is written only on failure and must not be null.
bool make_parent(const std::string& path, std::string* reason) {
    const fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) return true;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        *reason = ec.message();
        return false;
    }
    return true;
}

// Held in a function-local static, so it is constructed on first use whichever source file asks
// first.
SaveSlots::RenameFault& rename_fault() {
    static SaveSlots::RenameFault fault;
    return fault;
}

// rename(2) that answers 0 or the errno value.
int rename_file(const std::string& from, const std::string& to) {
    // A non-zero answer from the hook returns before the disk is touched; zero goes on to the real
    // rename.
    if (const auto& fault = rename_fault(); fault)
        if (int err = fault(from, to); err != 0) return err;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

void SaveSlots::set_rename_fault(RenameFault fault) { rename_fault() = std::move(fault); }

SaveSlots::SaveSlots() : SaveSlots(default_save_dir(), default_legacy_path()) {}

SaveSlots::SaveSlots(std::string dir, std::string legacy)
    : save_dir(std::move(dir)), legacy_save_path(std::move(legacy)) {}

std::string SaveSlots::default_save_dir() { return join_path(platform::user_data_dir(), "saves"); }

std::string SaveSlots::default_legacy_path() { return join_path(platform::user_data_dir(), LEGACY_FILE); }

// File numbers are one above the index: index 0 gives "slot_1.json" and index 4 gives
// "slot_5.json".
std::string SaveSlots::slot_path(int index) const {
    return valid_index(index) ? join_path(save_dir, numbered(SLOT_FILE, index + 1)) : "";
}

std::string SaveSlots::backup_path(int index) const {
    return valid_index(index) ? join_path(save_dir, numbered(BACKUP_FILE, index + 1)) : "";
}

bool SaveSlots::write_atomic(const std::string& path, const std::string& text) {
    const std::string tmp = path + TEMP_SUFFIX;
    std::string reason;
    // Must come before any disk work: with an empty path the temporary name would be just ".tmp".
    if (path.empty()) {
        log::error(strf("[save] no se pudo escribir %s (%s)", {tmp, "ruta vacía"}));
        return false;
    }
    if (!make_parent(path, &reason)) {
        log::error(strf("[save] no se pudo escribir %s (%s)", {tmp, reason}));
        return false;
    }
    AtomicWriteFailure failure;
    // An empty result means success. Otherwise the failed step decides which file the log names:
    // the target for the rename, the temporary file for the steps before it.
    if (write_file_atomic(path, text, &failure).empty()) return true;
    if (failure.step == AtomicWriteStep::RENAME)
        log::error(strf("[save] no se pudo reemplazar %s (%s)", {path, failure.reason}));
    else
        log::error(strf("[save] no se pudo escribir %s (%s)", {tmp, failure.reason}));
    return false;
}

void SaveSlots::recover_temp(const std::string& path) {
    const std::string tmp = path + TEMP_SUFFIX;
    // An existing file wins over its temporary copy, which is then left alone.
    if (path.empty() || exists(path) || !exists(tmp)) return;
    std::string text;
    if (!read_text_file(tmp, &text)) return;
    const JsonParseResult parsed = parse_json(text, {SAVE_JSON_DEPTH});
    // A write cut short normally leaves text that does not parse as an object; it stays under its
    // temporary name and the path remains missing.
    if (!parsed.ok || !parsed.value.is_object()) return;
    if (int err = rename_file(tmp, path); err != 0) {
        log::error(strf("[save] no se pudo reemplazar %s (%s)", {path, std::strerror(err)}));
        return;
    }
    log::warning(strf("[save] se recuperó el guardado desde %s", {tmp}));
}

// `out` is assigned only on OK, so the caller's object survives a failed read. MISSING returns
// without touching `why`.
SaveSlots::Read SaveSlots::read_object(const std::string& path, Json* out, std::string* why) {
    const auto fail = [why](Read result, std::string reason) {
        if (why) *why = std::move(reason);
        return result;
    };
    recover_temp(path);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return Read::MISSING;
    if (!S_ISREG(st.st_mode)) return fail(Read::UNREADABLE, std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    std::string text;
    // Cleared first so that an older error is not reported as the cause; EIO stands in when the
    // read fails without setting errno.
    errno = 0;
    if (!read_text_file(path, &text)) return fail(Read::UNREADABLE, std::strerror(errno != 0 ? errno : EIO));
    // A depth limit well above any real save: a deeper file is damaged, not a crash at every start.
    JsonParseResult parsed = parse_json(text, {SAVE_JSON_DEPTH});
    if (!parsed.ok) return fail(Read::DAMAGED, strf("renglón %d: %s", {parsed.line, parsed.message}));
    if (!parsed.value.is_object()) return fail(Read::DAMAGED, "no es un objeto");
    if (out) *out = std::move(parsed.value);
    return Read::OK;
}

bool SaveSlots::has_slot(int index) const {
    if (!valid_index(index)) return false;
    const std::string path = slot_path(index);
    // Recovering before the check makes a slot that has only a valid temporary file count as
    // taken, so free_slot does not offer it for another save.
    recover_temp(path);
    return exists(path);
}

int SaveSlots::free_slot() const {
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (!has_slot(i)) return i;
    return -1;
}

int SaveSlots::last_played_slot() const {
    int best = -1;
    long long best_time = 0;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (!has_slot(i)) continue;
        struct stat st {};
        if (::stat(slot_path(i).c_str(), &st) != 0) continue;
        const long long seconds = static_cast<long long>(st.st_mtime);
        // The `best < 0` test accepts the first slot found whatever its time. The strict
        // comparison keeps the lower index on a tie: slots 1 and 3 with equal times give 1.
        if (best < 0 || seconds > best_time) {
            best = i;
            best_time = seconds;
        }
    }
    return best;
}

bool SaveSlots::write_slot(int index, const std::string& text) const {
    if (!valid_index(index)) return false;
    return write_atomic(slot_path(index), text);
}

bool SaveSlots::write_backup(int index, const std::string& text) const {
    // Empty text is refused so that it cannot replace an existing backup.
    if (text.empty() || !valid_index(index)) return false;
    return write_atomic(backup_path(index), text);
}

bool SaveSlots::remove_slot(int index) const {
    if (!valid_index(index)) return false;
    const std::string path = slot_path(index);
    std::error_code ignored;
    // The temporary file goes first: if it outlived the slot file, the next has_slot could recover
    // it and bring the deleted save back. A slot with no file at all still counts as removed.
    fs::remove(path + TEMP_SUFFIX, ignored);
    if (exists(path) && std::remove(path.c_str()) != 0) {
        log::error(strf("[save] no se pudo borrar %s (%s)", {path, std::strerror(errno)}));
        return false;
    }
    sync_web();
    log::info(strf("[save] ranura %d borrada", {index + 1}));
    return true;
}

// Returns -1 both when there is nothing to move and when the move fails; in either case the old
// file stays where it is. After a successful rename it is gone from its old path, so a later call
// finds nothing to do.
int SaveSlots::migrate_legacy_save() const {
    recover_temp(legacy_save_path);
    if (legacy_save_path.empty() || !exists(legacy_save_path)) return -1;
    const int index = free_slot();
    if (index < 0) {
        log::warning(strf("[save] %s no se pasó a una ranura: están todas ocupadas", {legacy_save_path}));
        return -1;
    }
    const std::string target = slot_path(index);
    std::string reason;
    // The old save lies outside the slot folder, which may not exist yet, and a rename does not
    // create folders.
    if (!make_parent(target, &reason)) {
        log::error(strf("[save] no se pudo pasar %s a la ranura %d (%s)", {legacy_save_path, index + 1, reason}));
        return -1;
    }
    if (int err = rename_file(legacy_save_path, target); err != 0) {
        log::error(strf("[save] no se pudo pasar %s a la ranura %d (%s)",
                        {legacy_save_path, index + 1, std::strerror(err)}));
        return -1;
    }
    sync_web();
    log::info(strf("[save] el guardado viejo pasó a la ranura %d", {index + 1}));
    return index;
}

void SaveSlots::sync_web() const {
    if (!web_stamp) return;
    // Opening with "wb" empties the file, so it holds just the latest time, in seconds with three
    // decimals.
    std::FILE* f = std::fopen(join_path(save_dir, WEB_STAMP).c_str(), "wb");
    if (!f) return;
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(f, "%.3f", now);
    std::fclose(f);
}

}  // namespace virla
