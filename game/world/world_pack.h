#pragma once
// The world package: the world region scene and its heavy art, as data only.
// When the program does not ship the region, `fetch` makes the one downloader
// ("WorldPack"): it reads the info file "mundo.txt" (size and md5), mounts a
// cached package whose md5 matches, or downloads "mundo.pck", checks it, stores
// it in the per-user folder and mounts it; three attempts in all, 1.5 s apart.
// Without a base address it mounts the file named by the launch argument "mundo".
// The web build ships without the region: its base address is the page's folder, the
// package streams through a script run in the page (state in window.virlaMundo, stored by
// the page's virlaEngine.copyToFS) and a mounted package's files are put under the root.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/net/http_client.h"
#include "engine/scene/node.h"
#include "engine/scene/signal.h"
#include "game/world/pack_reader.h"

namespace virla {

class WorldPack : public Node {
public:
    static constexpr const char* FILE = "mundo.pck";
    static constexpr const char* INFO_FILE = "mundo.txt";
    static constexpr int RETRIES = 3;
    static constexpr double RETRY_DELAY = 1.5;
    // The scene the package must bring (an entry named after it, any data extension).
    static constexpr const char* REGION = "scenes/world/region_01";

    // True when the world region scene can be loaded: it ships with the program
    // or its package was mounted during this run.
    static bool available();
    // Whether this build ships the region (desktop: yes).
    static void set_mounted(bool shipped);
    // The downloader, made under the tree's root at the end of the frame when
    // needed (or restarted with fresh attempts after a failure); null when available.
    static WorldPack* fetch(Node* from);
    static WorldPack* downloader() { return instance_; }

    // The address the package and its info file are relative to ("" on desktop).
    static std::string base_url;
    // Folder of the cached package (the per-user data folder when empty).
    static std::string cache_dir;
    // Whether a mounted package's files are also written under the game's root, where the
    // file loaders of the web build read (only a package that passed every check is).
#ifdef __EMSCRIPTEN__
    static inline bool unpack_to_root = true;
#else
    static inline bool unpack_to_root = false;
#endif

    // A file of a mounted package; false when none holds it.
    static bool read(const std::string& path, std::string* out);
    // Forgets every mounted package (tests).
    static void reset();

    explicit WorldPack(std::string name = "WorldPack");
    ~WorldPack() override;

    Signal<std::int64_t, std::int64_t> progressed;  // done, total
    Signal<bool> finished;

    bool busy() const { return busy_; }
    bool fetching() const { return fetching_; }
    int attempts() const { return attempts_; }
    const PackInfo& info() const { return info_; }
    // The cached package's full path.
    static std::string local_path();
    // Mounts a package file; "" or the failure reason.
    static std::string mount_file(const std::string& path);
    // The same for a package already read into memory. Nothing of a package that is refused
    // (unreadable, or without the world region) is mounted or written anywhere.
    static std::string mount_bytes(const std::string& bytes);

protected:
    void ready() override;
    void process(double delta) override;

private:
    void attempt_();
    void restart_();
    void fail_(const std::string& reason);
    void on_info_(const HttpResponse& r);
    void on_body_(const HttpResponse& r);
    void stored_();
    // Takes a refused package and its md5 out of the cache.
    void forget_stored_();
    void mounted_(const std::string& reason);

    static WorldPack* instance_;
    HttpClient http_;
    PackInfo info_;
    int attempts_ = 0;
    bool busy_ = false;
    bool fetching_ = false;
    double retry_in_ = -1.0;
};

}  // namespace virla
