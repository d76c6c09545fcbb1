/*
 * Fetches the world package, checks it and makes its files available to the resource loaders. An
 * attempt asks for the info file, then mounts a matching cached copy or downloads the package;
 * without a base URL it mounts a local file instead. Natively the body arrives through `http_`,
 * while in a browser a page script downloads it and `process` polls its state; both routes meet in
 * `stored_`. Reasons travel as strings, empty meaning success, and end in `mounted_` or `fail_`.
 * `busy_` stays true across the waits between attempts, so one fetch runs at a time.
 */
#include "game/world/world_pack.h"

#include <filesystem>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "core/util/json.h"
#endif

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_tree.h"
#include "game/services/pack_mount.h"

namespace virla {

namespace {
std::map<std::string, std::string>& mounted_files() {
    static std::map<std::string, std::string> files;
    return files;
}
bool g_provider = false;

std::string strip_res(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

// The file loaders read under the game's root, so a mounted package's files are put there.
std::string unpack_into_root(const std::map<std::string, std::string>& files) {
    namespace fs = std::filesystem;
    // An empty root means the working directory. Writing stops at the first failure and returns
    // its reason; files written before it stay on disk.
    const fs::path root = Resources::root().empty() ? fs::path(".") : fs::path(Resources::root());
    for (const auto& [path, data] : files) {
        const fs::path to = root / path;
        std::error_code ec;
        // The error code is not looked at, because a folder that could not be made shows up as a
        // failed write just below.
        fs::create_directories(to.parent_path(), ec);
        if (const std::string why = write_file_atomic(to.string(), data); !why.empty()) return why;
    }
    return "";
}

// The region must be a file named REGION plus an extension. Were REGION "a/b", then "a/b.x" would
// count, but "a/b/c.x" and "a/b2.x" would not.
bool brings_region(const std::map<std::string, std::string>& files) {
    const std::string region = WorldPack::REGION;
    for (const auto& [path, data] : files)
        if (path.rfind(region, 0) == 0 && path.size() > region.size() && path[region.size()] == '.' &&
            path.find('/', region.size()) == std::string::npos)
            return true;
    return false;
}

std::string join_url(const std::string& base, const std::string& file) {
    if (base.empty() || base.back() == '/') return base + file;
    return base + "/" + file;
}

#ifdef __EMSCRIPTEN__
// The folder of the page's address ("http://host/juego/").
std::string page_base() {
    char* s = emscripten_run_script_string("new URL('.', document.baseURI).href");
    // Emscripten owns the returned buffer and may reuse it on the next call, so the text is copied
    // at once.
    return s ? std::string(s) : std::string();
}

// The download script run in the page: streams the package into a buffer of exactly the
// announced size and hands it to the page's file store; its state is window.virlaMundo.
constexpr const char* DOWNLOAD_SCRIPT = R"js((function (url, path, size) {
  var m = { done: 0, state: 'bajando' };
  window.virlaMundo = m;
  var fail = function (why) { if (m.state === 'bajando') m.state = 'error: ' + why; };
  fetch(url, { cache: 'no-store' }).then(function (r) {
    if (r.status !== 200) return fail('código ' + r.status);
    var buf = new Uint8Array(size), reader = r.body.getReader();
    var pump = function () {
      return reader.read().then(function (c) {
        if (m.state !== 'bajando') return reader.cancel();
        if (c.done) {
          if (m.done < size) return fail('llegaron ' + m.done + ' bytes de ' + size);
          window.virlaEngine.copyToFS(path, buf);
          m.state = 'listo';
          return;
        }
        if (m.done + c.value.length > size) {
          fail('más grande de lo que dice mundo.txt');
          return reader.cancel();
        }
        buf.set(c.value, m.done);
        m.done += c.value.length;
        return pump();
      });
    };
    return pump();
  }).catch(function (e) { fail(e && e.message ? e.message : String(e)); });
}))js";

// The script is a bare function expression, and the argument list appended here is what runs it.
// Dumping the strings as JSON quotes and escapes them for JavaScript. The call returns before the
// download is done; progress is read through the two functions below.
void start_page_download(const std::string& url, const std::string& path, std::uint64_t size) {
    const std::string call = std::string(DOWNLOAD_SCRIPT) + "(" + Json(url).dump() + ", " + Json(path).dump() + ", " +
                             std::to_string(size) + ");";
    emscripten_run_script(call.c_str());
}

std::string page_download_state() {
    char* s = emscripten_run_script_string("(window.virlaMundo && window.virlaMundo.state) || ''");
    return s ? std::string(s) : std::string();
}

std::int64_t page_download_done() {
    // Read as a double because the integer variant is limited to 32 bits; byte counts stay exact
    // up to 2^53.
    return static_cast<std::int64_t>(EM_ASM_DOUBLE({ return window.virlaMundo ? window.virlaMundo.done : 0; }));
}
#endif
}  // namespace

WorldPack* WorldPack::instance_ = nullptr;
std::string WorldPack::base_url;
std::string WorldPack::cache_dir;

bool WorldPack::available() { return PackMount::available(); }
void WorldPack::set_mounted(bool shipped) { PackMount::set_shipped(shipped); }

// Forgets the files held in memory and the loaded flag. The resource provider stays registered,
// but it looks in this same map and so finds nothing until the next mount.
void WorldPack::reset() {
    mounted_files().clear();
    PackMount::set_loaded(false);
}

// Accepts paths with or without the resource prefix, since the keys are stored without it. On a
// miss `out` is left untouched.
bool WorldPack::read(const std::string& path, std::string* out) {
    auto it = mounted_files().find(strip_res(path));
    if (it == mounted_files().end()) return false;
    *out = it->second;
    return true;
}

std::string WorldPack::local_path() {
    const std::string dir = cache_dir.empty() ? platform::user_data_dir() : cache_dir;
    return dir.empty() || dir.back() == '/' ? dir + FILE : dir + "/" + FILE;
}

std::string WorldPack::mount_file(const std::string& path) {
    std::string bytes;
    if (path.empty() || !read_text_file(path, &bytes)) return "no se pudo abrir el paquete";
    return mount_bytes(bytes);
}

// The order matters: parse, check for the region, unpack to disk, then fill the map. Unpacking has
// to come first because the loop after it moves the data out of `files`. Mounting again replaces
// entries of the same path and keeps the others. The detailed reason goes to the log, while the
// caller gets a short one.
std::string WorldPack::mount_bytes(const std::string& bytes) {
    std::map<std::string, std::string> files;
    const std::string why = PackReader::read(bytes, &files);
    if (!why.empty()) {
        log::warning(strf("[mundo] paquete rechazado: %s", {why}));
        return "no se pudo abrir el paquete";
    }
    // Checked whole before anything of it is mounted or written.
    if (!brings_region(files)) return "se abrió pero no trae la región";
    if (unpack_to_root)
        if (const std::string why = unpack_into_root(files); !why.empty()) {
            log::warning(strf("[mundo] paquete sin desempacar: %s", {why}));
            return "no se pudo abrir el paquete";
        }
    for (auto& [p, data] : files) mounted_files()[p] = std::move(data);
    // Registered once per process, as the lambda consults the shared map on each query and so sees
    // later mounts too.
    if (!g_provider) {
        g_provider = true;
        Resources::add_provider([](const std::string& p) { return mounted_files().count(strip_res(p)) > 0; });
    }
    PackMount::set_loaded(true);
    return "";
}

// Returns null when the world is already available or when there is no tree to join, so callers
// must check. An existing node is reused: a busy one is left to carry on, an idle one starts over
// with a fresh count of attempts.
WorldPack* WorldPack::fetch(Node* from) {
    if (available()) return nullptr;
    if (instance_) {
        if (!instance_->busy_) instance_->restart_();
        return instance_;
    }
    if (!from || !from->tree()) return nullptr;
    // The shared pointer makes the lambda copyable around a move-only unique_ptr. Until the
    // deferred call hands the node to the root, the closure owns it, which keeps `raw` valid after
    // this function returns.
    auto made = std::make_shared<std::unique_ptr<WorldPack>>(std::make_unique<WorldPack>());
    WorldPack* raw = made->get();
    Node* root = from->tree()->root();
    root->call_deferred([root, made] {
        if (*made) root->add_child(std::move(*made));
    });
    return raw;
}

WorldPack::WorldPack(std::string name) : Node(std::move(name)) {
    instance_ = this;
    set_process_mode(ProcessMode::ALWAYS);
}

WorldPack::~WorldPack() {
    if (instance_ == this) instance_ = nullptr;
}

void WorldPack::ready() {
    // A second `fetch` may start an attempt before the deferred add_child has run, as the
    // constructor already sets `instance_`. These checks prevent a duplicate start then.
    if (!busy_ && attempts_ == 0) attempt_();
}

void WorldPack::restart_() {
    attempts_ = 0;
    retry_in_ = -1.0;
    attempt_();
}

void WorldPack::attempt_() {
    busy_ = true;
    fetching_ = false;
    ++attempts_;
#ifdef __EMSCRIPTEN__
    if (base_url.empty()) base_url = page_base();
#endif
    if (base_url.empty()) {
        // A missing or empty launch argument gives an empty path, which `mount_file` reports as a
        // failure, so it goes through the same retries as a download.
        mounted_(mount_file(LaunchArgs::value("mundo")));
        return;
    }
    HttpRequest req;
    req.url = join_url(base_url, INFO_FILE);
    req.timeout = 30.0;
    req.max_body_bytes = PackReader::MAX_INFO_BYTES;
#ifdef __EMSCRIPTEN__
    // A new package comes with a new info file: never an old copy from the browser's cache.
    req.headers.push_back("Cache-Control: no-cache");
#endif
    std::string err;
    if (!http_.request(req, [this](const HttpResponse& r) { on_info_(r); }, &err))
        fail_(strf("no se pudo pedir %s", {INFO_FILE}));
}

void WorldPack::on_info_(const HttpResponse& r) {
    if (!r.succeeded() || r.status != 200) {
        fail_(strf("%s: resultado %d, código %d", {INFO_FILE, static_cast<int>(r.result), r.status}));
        return;
    }
    const std::string why = PackReader::parse_info(r.body, &info_);
    if (!why.empty()) {
        fail_(why);
        return;
    }
    // Without an md5 a cached copy cannot be matched to the announced package, so it is downloaded
    // anew.
    if (!info_.md5.empty()) {
        std::string cached;
        if (read_text_file(local_path(), &cached) && PackReader::md5_hex(cached) == info_.md5) {
            const std::string why = mount_bytes(cached);
            // Deleting a copy that matches but will not mount makes the next attempt download
            // instead of failing on it again.
            if (!why.empty()) forget_stored_();
            mounted_(why);
            return;
        }
    }
    fetching_ = true;
    progressed.emit(0, static_cast<std::int64_t>(info_.size));
#ifdef __EMSCRIPTEN__
    start_page_download(join_url(base_url, FILE), local_path(), info_.size);
    return;
#endif
    HttpRequest req;
    req.url = join_url(base_url, FILE);
    // Limits the reply to the announced size; `on_body_` reports anything larger with its own
    // message.
    req.max_body_bytes = static_cast<std::size_t>(info_.size);
    std::string err;
    if (!http_.request(req, [this](const HttpResponse& resp) { on_body_(resp); }, &err)) {
        fetching_ = false;
        fail_(strf("no se pudo pedir %s", {FILE}));
    }
}

void WorldPack::on_body_(const HttpResponse& r) {
    fetching_ = false;
    // Tested before the general failure check, since a reply cut off at the limit would otherwise
    // get the generic error text.
    if (r.result == HttpResult::BODY_SIZE_LIMIT_EXCEEDED || r.body.size() > info_.size) {
        fail_("error: más grande de lo que dice mundo.txt");
        return;
    }
    if (!r.succeeded()) {
        fail_("error: " + (r.error.empty() ? std::string(http_result_name(r.result)) : r.error));
        return;
    }
    if (r.status != 200) {
        fail_(strf("error: código %d", {r.status}));
        return;
    }
    progressed.emit(static_cast<std::int64_t>(r.body.size()), static_cast<std::int64_t>(info_.size));
    // With 1000 bytes announced, 900 fail here and 1001 failed above, so only an exact length goes
    // on.
    if (r.body.size() < info_.size) {
        fail_(strf("error: llegaron %d bytes de %d", {static_cast<std::int64_t>(r.body.size()),
                                                       static_cast<std::int64_t>(info_.size)}));
        return;
    }
    // A body that is not the announced package never reaches the cache.
    if (!info_.md5.empty() && PackReader::md5_hex(r.body) != info_.md5) {
        fail_("llegó distinto");
        return;
    }
    const std::string why = write_file_atomic(local_path(), r.body);
    if (!why.empty()) {
        fail_("error: " + why);
        return;
    }
    stored_();
}

// Reads the package back from disk, which serves both routes. For the browser this is the first
// md5 check, because the page script only counts bytes. A copy that fails the check or the mount
// is deleted so it cannot be picked up from the cache later.
void WorldPack::stored_() {
    std::string stored;
    if (!read_text_file(local_path(), &stored)) {
        fail_("no se pudo abrir el paquete");
        return;
    }
    if (!info_.md5.empty() && PackReader::md5_hex(stored) != info_.md5) {
        forget_stored_();
        fail_("llegó distinto");
        return;
    }
    const std::string why = mount_bytes(stored);
    if (!why.empty()) {
        forget_stored_();
        fail_(why);
        return;
    }
    // Written only after a successful mount. A failed write is ignored, as `on_info_` hashes the
    // package itself.
    if (!info_.md5.empty()) write_file_atomic(local_path() + ".md5", info_.md5);
    mounted_("");
}

void WorldPack::forget_stored_() {
    // With an error code `remove` does not throw, and a file that is not there is no problem.
    std::error_code ec;
    std::filesystem::remove(local_path(), ec);
    std::filesystem::remove(local_path() + ".md5", ec);
}

void WorldPack::mounted_(const std::string& reason) {
    if (!reason.empty()) {
        fail_(reason);
        return;
    }
    busy_ = false;
    log::info("[mundo] listo");
    finished.emit(true);
}

void WorldPack::fail_(const std::string& reason) {
    // `attempts_` already counts the current try, so RETRIES is the total: with 3, the first two
    // failures schedule another try and the third ends it.
    if (attempts_ < RETRIES) {
        log::warning(strf("[mundo] no llegó (%s); otra vez (%d)", {reason, attempts_}));
        retry_in_ = RETRY_DELAY;
        return;
    }
    // Cleared before the signal, so a listener that calls `fetch` again starts a new round instead
    // of finding the node busy.
    busy_ = false;
    log::error(strf("[mundo] no se pudo bajar %s (%s)", {FILE, reason}));
    finished.emit(false);
}

void WorldPack::process(double delta) {
    // Polled first, so a reply handled now may already set `retry_in_` and the countdown below
    // begins in the same frame.
    http_.poll();
#ifdef __EMSCRIPTEN__
    if (fetching_) {
        const std::string state = page_download_state();
        // Sent before the state is acted on, so listeners get the last byte count ahead of
        // `finished`.
        progressed.emit(page_download_done(), static_cast<std::int64_t>(info_.size));
        if (state == "listo") {
            fetching_ = false;
            stored_();
        } else if (state.rfind("error", 0) == 0) {
            fetching_ = false;
            fail_(state);
        }
    }
#endif
    // A negative value means no retry is waiting. Crossing zero leaves it negative, so `attempt_`
    // runs once unless a new failure sets the delay again.
    if (retry_in_ >= 0.0) {
        retry_in_ -= delta;
        if (retry_in_ < 0.0) attempt_();
    }
}

}  // namespace virla
