#pragma once
// The save folder on disk: five slot files "slot_%d.json" (numbered 1 to 5),
// their backups, the old single-file save and the web stamp. Every write goes
// through "<file>.tmp" and a rename; a ".tmp" that a crash left without its slot
// is taken back when it parses. Slot indices are 0 to 4.
#include <functional>
#include <string>

#include "core/util/json.h"

namespace virla {

class SaveSlots {
public:
#ifdef __EMSCRIPTEN__
    static constexpr bool WEB_BUILD = true;
#else
    static constexpr bool WEB_BUILD = false;
#endif
    static constexpr int SLOT_COUNT = 5;
    static constexpr const char* SLOT_FILE = "slot_%d.json";
    static constexpr const char* BACKUP_FILE = "slot_%d.respaldo.json";
    static constexpr const char* LEGACY_FILE = "save.json";
    static constexpr const char* WEB_STAMP = ".sync";
    static constexpr const char* TEMP_SUFFIX = ".tmp";

    // Folder of the slot files, the backups, the cloud bookkeeping and the web stamp.
    std::string save_dir;
    // The save file of the old single-file layout.
    std::string legacy_save_path;
    // Whether ".sync" is stamped after a deletion or the old-save move (web build only).
    bool web_stamp = WEB_BUILD;

    // "saves" and "save.json" in the per-user data folder.
    SaveSlots();
    SaveSlots(std::string save_dir, std::string legacy_save_path);

    static std::string default_save_dir();
    static std::string default_legacy_path();

    static bool valid_index(int index) { return index >= 0 && index < SLOT_COUNT; }
    // "" for an index outside 0 .. 4.
    std::string slot_path(int index) const;
    std::string backup_path(int index) const;

    // Writes the text through "<path>.tmp", checking every step; on any failure the
    // file at the path is left as it was and an error is logged.
    static bool write_atomic(const std::string& path, const std::string& text);
    // Takes back "<path>.tmp" when the path is missing and the temporary file
    // parses as a JSON object.
    static void recover_temp(const std::string& path);

    // DAMAGED: the text is not a JSON object, or nests deeper than SAVE_JSON_DEPTH;
    // UNREADABLE: there is something at the path but it cannot be read as a file (a folder,
    // no permission).
    enum class Read { OK, MISSING, DAMAGED, UNREADABLE };
    // Recovers a left temporary file, then reads and parses the path; `out` is the object
    // when OK, `why` (when given) what was wrong otherwise.
    static Read read_object(const std::string& path, Json* out, std::string* why = nullptr);

    bool has_slot(int index) const;
    // The lowest index without a slot file; -1 when all five are taken.
    int free_slot() const;
    // The existing slot modified last (whole seconds; the lower index on a tie); -1 for none.
    int last_played_slot() const;
    // Writes the text as the slot file (a cloud download).
    bool write_slot(int index, const std::string& text) const;
    // Writes a non-empty text as the slot's ".respaldo.json" file.
    bool write_backup(int index, const std::string& text) const;
    // Removes the slot file and its ".tmp", stamps the web store and logs the
    // deletion; false when the slot file could not be removed. The backup stays.
    bool remove_slot(int index) const;
    // Moves the old "save.json" into the first free slot; the slot index or -1.
    int migrate_legacy_save() const;
    // Stores the current time in ".sync" (only when web_stamp is on; silent on failure).
    void sync_web() const;

    // Test hook for the plain renames (recovery, old-save move): a non-zero errno
    // value makes the rename fail as if the system had refused it.
    using RenameFault = std::function<int(const std::string& from, const std::string& to)>;
    static void set_rename_fault(RenameFault fault);
};

}  // namespace virla
