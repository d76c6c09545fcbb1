// Writes the world package of the web build and its info file:
//   virla_world_pack OUT_DIR ROOT FILE...
// packs every FILE (a path relative to ROOT) and the region's scene entry into
// OUT_DIR/mundo.pck, and writes OUT_DIR/mundo.txt: the package's size and md5 on one line.
// Runs under Node.js with the real file system (a build step of the web build).
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/util/json.h"
#include "game/world/pack_reader.h"
#include "game/world/world_pack.h"

using virla::PackReader;
using virla::WorldPack;

namespace {

bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: virla_world_pack CARPETA_DE_SALIDA RAIZ ARCHIVO...\n");
        return 2;
    }
    const std::string out_dir = argv[1], root = argv[2];
    std::map<std::string, std::string> entries;
    virla::Json files = virla::Json::array();
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        if (!PackReader::safe_path(path)) {
            std::fprintf(stderr, "[mundo] ruta que el paquete no admite: %s\n", path.c_str());
            return 1;
        }
        if (!read_file(root + "/" + path, &entries[path])) {
            std::fprintf(stderr, "[mundo] no se pudo leer %s/%s\n", root.c_str(), path.c_str());
            return 1;
        }
        files.push_back(path);
    }
    // The region itself is built in code; its entry names it and what the package brings.
    const std::string region = std::string(WorldPack::REGION) + ".scene";
    entries[region] = virla::Json{{"region", WorldPack::REGION}, {"files", files}}.dump(1, '\t') + "\n";

    const std::string pack = PackReader::write(entries);
    std::map<std::string, std::string> check;
    if (const std::string why = PackReader::read(pack, &check); !why.empty()) {
        std::fprintf(stderr, "[mundo] el paquete escrito no se lee: %s\n", why.c_str());
        return 1;
    }
    const std::string info = std::to_string(pack.size()) + " " + PackReader::md5_hex(pack) + "\n";
    if (!write_file(out_dir + "/" + WorldPack::FILE, pack) || !write_file(out_dir + "/" + WorldPack::INFO_FILE, info)) {
        std::fprintf(stderr, "[mundo] no se pudo escribir en %s\n", out_dir.c_str());
        return 1;
    }
    std::printf("[mundo] %s: %zu archivos, %s", WorldPack::FILE, entries.size(), info.c_str());
    return 0;
}
