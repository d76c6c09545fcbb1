#include "game/world/world_pack.h"

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_tree.h"

namespace virla {

namespace {
// Desktop builds ship the world region with the program.
bool g_shipped = true;
bool g_loaded = false;
std::map<std::string, std::string>& mounted_files() {
    static std::map<std::string, std::string> files;
    return files;
}
bool g_provider = false;

std::string strip_res(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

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
}  // namespace

WorldPack* WorldPack::instance_ = nullptr;
std::string WorldPack::base_url;
std::string WorldPack::cache_dir;

bool WorldPack::available() { return g_loaded || g_shipped; }
void WorldPack::set_mounted(bool shipped) { g_shipped = shipped; }

void WorldPack::reset() {
    mounted_files().clear();
    g_loaded = false;
}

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

std::string WorldPack::mount_bytes(const std::string& bytes) {
    std::map<std::string, std::string> files;
    const std::string why = PackReader::read(bytes, &files);
    if (!why.empty()) {
        log::warning(strf("[mundo] paquete rechazado: %s", {why}));
        return "no se pudo abrir el paquete";
    }
    for (auto& [p, data] : files) mounted_files()[p] = std::move(data);
    if (!g_provider) {
        g_provider = true;
        Resources::add_provider([](const std::string& p) { return mounted_files().count(strip_res(p)) > 0; });
    }
    if (!brings_region(mounted_files())) return "se abrió pero no trae la región";
    g_loaded = true;
    return "";
}

WorldPack* WorldPack::fetch(Node* from) {
    if (available()) return nullptr;
    if (instance_) {
        if (!instance_->busy_) instance_->restart_();
        return instance_;
    }
    if (!from || !from->tree()) return nullptr;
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
    if (base_url.empty()) {
        mounted_(mount_file(LaunchArgs::value("mundo")));
        return;
    }
    HttpRequest req;
    req.url = join_url(base_url, INFO_FILE);
    req.timeout = 30.0;
    req.max_body_bytes = PackReader::MAX_INFO_BYTES;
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
    if (!info_.md5.empty()) {
        std::string cached;
        if (read_text_file(local_path(), &cached) && PackReader::md5_hex(cached) == info_.md5) {
            mounted_(mount_bytes(cached));
            return;
        }
    }
    fetching_ = true;
    progressed.emit(0, static_cast<std::int64_t>(info_.size));
    HttpRequest req;
    req.url = join_url(base_url, FILE);
    req.max_body_bytes = static_cast<std::size_t>(info_.size);
    std::string err;
    if (!http_.request(req, [this](const HttpResponse& resp) { on_body_(resp); }, &err)) {
        fetching_ = false;
        fail_(strf("no se pudo pedir %s", {FILE}));
    }
}

void WorldPack::on_body_(const HttpResponse& r) {
    fetching_ = false;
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
    if (r.body.size() < info_.size) {
        fail_(strf("error: llegaron %d bytes de %d", {static_cast<std::int64_t>(r.body.size()),
                                                       static_cast<std::int64_t>(info_.size)}));
        return;
    }
    const std::string why = write_file_atomic(local_path(), r.body);
    if (!why.empty()) {
        fail_("error: " + why);
        return;
    }
    stored_();
}

void WorldPack::stored_() {
    std::string stored;
    if (!read_text_file(local_path(), &stored)) {
        fail_("no se pudo abrir el paquete");
        return;
    }
    if (!info_.md5.empty() && PackReader::md5_hex(stored) != info_.md5) {
        fail_("llegó distinto");
        return;
    }
    if (!info_.md5.empty()) write_file_atomic(local_path() + ".md5", info_.md5);
    mounted_(mount_bytes(stored));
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
    if (attempts_ < RETRIES) {
        log::warning(strf("[mundo] no llegó (%s); otra vez (%d)", {reason, attempts_}));
        retry_in_ = RETRY_DELAY;
        return;
    }
    busy_ = false;
    log::error(strf("[mundo] no se pudo bajar %s (%s)", {FILE, reason}));
    finished.emit(false);
}

void WorldPack::process(double delta) {
    http_.poll();
    if (retry_in_ >= 0.0) {
        retry_in_ -= delta;
        if (retry_in_ < 0.0) attempt_();
    }
}

}  // namespace virla
