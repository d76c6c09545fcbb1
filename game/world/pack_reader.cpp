/*
 * Turns bytes from outside into a checked size, md5 or map of entries, and builds packages in the
 * same layout. Every reading step moves a cursor that is compared with the bytes left before it
 * advances, and the first broken rule ends the parse with a Spanish reason. read() passes each
 * path through safe_path() before it keeps the entry. write() mirrors read() field by field, so a
 * change of layout has to be made in both.
 */
#include "game/world/pack_reader.h"

#include <array>
#include <cctype>

#include <openssl/evp.h>

namespace virla {

namespace {
// Data files only: meshes, textures, sounds, scenes and tables as data, and shader sources
// (drawn by the graphics driver, as those of the asset folder).
constexpr std::array<std::string_view, 15> DATA_EXTENSIONS = {
    ".json", ".txt", ".scene", ".png", ".jpg", ".jpeg", ".webp", ".glb", ".gltf", ".bin", ".fbx", ".ogg", ".wav", ".mp3",
    ".glsl"};

// Reads `width` bytes, lowest first: 05 01 gives 5 + 1 * 256 = 261. On failure neither `at` nor
// `*out` changes. The first test keeps the subtraction from wrapping below zero.
bool read_u(std::string_view bytes, std::size_t& at, int width, std::uint64_t* out) {
    if (at > bytes.size() || bytes.size() - at < static_cast<std::size_t>(width)) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += width;
    *out = v;
    return true;
}

// The inverse of read_u. Bits above `width` bytes are dropped, so the value must fit.
void put_u(std::string& s, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// True for an empty string too, so the caller checks the length itself.
bool is_hex(std::string_view s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::string PackReader::parse_info(std::string_view text, PackInfo* out) {
    *out = {};
    if (text.size() > MAX_INFO_BYTES) return "mundo.txt demasiado largo";
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skip_space();
    std::uint64_t size = 0;
    const std::size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const std::uint64_t d = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, so `size` can neither overflow nor pass the limit. With
        // 107374182 read so far, a 4 reaches exactly 1073741824 and is accepted, while a 5 is
        // refused.
        if (size > (MAX_PACK_BYTES - d) / 10) return "el tamaño anunciado pasa el máximo";
        size = size * 10 + d;
        ++i;
    }
    if (i == digits_from) return "mundo.txt sin tamaño";
    if (size == 0) return "el tamaño anunciado es 0";
    skip_space();
    const std::size_t word_from = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string md5(text.substr(word_from, i - word_from));
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Trailing blanks and line ends were skipped above. An md5 on a second line ends up here,
    // because skip_space does not cross a line end.
    if (i != text.size()) return "mundo.txt trae más de una línea";
    if (!md5.empty() && (md5.size() != 32 || !is_hex(md5))) return "md5 inválido en mundo.txt";
    for (char& c : md5) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out->size = size;
    out->md5 = md5;
    return "";
}

bool PackReader::safe_path(std::string_view path) {
    if (path.empty() || path.size() > MAX_PATH || path.front() == '/') return false;
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = path.find('/', from);
        const std::string_view part = path.substr(from, slash == std::string_view::npos ? path.npos : slash - from);
        // An empty part comes from a doubled slash or one at the end, as in "a//b.png" or "a/".
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        from = slash + 1;
    }
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '\\' || c == ':' || u == 0x7f) return false;
    }
    const std::size_t dot = path.find_last_of('.');
    // A slash after the last dot means the dot belongs to a folder: "v1.2/readme" has no extension
    // and is refused.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
    std::string ext(path.substr(dot));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view ok : DATA_EXTENSIONS)
        if (ext == ok) return true;
    return false;
}

std::string PackReader::read(std::string_view bytes, std::map<std::string, std::string>* out) {
    out->clear();
    if (bytes.size() > MAX_PACK_BYTES) return "el paquete pasa el máximo";
    if (bytes.substr(0, MAGIC.size()) != MAGIC) return "no es un paquete del mundo";
    std::size_t at = MAGIC.size();
    std::uint64_t count = 0;
    if (!read_u(bytes, at, 4, &count)) return "paquete cortado";
    if (count > MAX_ENTRIES) return "el paquete anuncia demasiadas entradas";
    // Entries gather in a local map that is moved to `*out` only at the end, so no failure leaves
    // a partial result.
    std::map<std::string, std::string> entries;
    for (std::uint64_t e = 0; e < count; ++e) {
        std::uint64_t len = 0, size = 0;
        if (!read_u(bytes, at, 2, &len)) return "paquete cortado";
        // read_u leaves `at` within the bytes, so the subtraction cannot wrap.
        if (len > MAX_PATH || len > bytes.size() - at) return "ruta inválida en el paquete";
        std::string path(bytes.substr(at, len));
        at += len;
        if (!safe_path(path)) return "ruta rechazada en el paquete: " + std::string(path.substr(0, 64));
        if (!read_u(bytes, at, 8, &size)) return "paquete cortado";
        // Checked against what is really there before anything is copied.
        if (size > bytes.size() - at) return "una entrada anuncia más bytes de los que trae";
        // emplace refuses a path already present, so a later entry cannot replace an earlier one.
        if (!entries.emplace(path, std::string(bytes.substr(at, size))).second)
            return "ruta repetida en el paquete: " + path;
        at += size;
    }
    if (at != bytes.size()) return "bytes de más al final del paquete";
    *out = std::move(entries);
    return "";
}

// One entry "a.txt" holding "hi" takes 4 + 4 + 2 + 5 + 8 + 2 = 25 bytes. The map's order makes
// equal entries give equal bytes, and so the same md5. Paths and limits are not checked here;
// read() applies them.
std::string PackReader::write(const std::map<std::string, std::string>& entries) {
    std::string s(MAGIC);
    put_u(s, entries.size(), 4);
    for (const auto& [path, data] : entries) {
        put_u(s, path.size(), 2);
        s += path;
        put_u(s, data.size(), 8);
        s += data;
    }
    return s;
}

std::string PackReader::md5_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        // High half first: 0xa7 becomes "a7". The 16 bytes of an md5 give the 32 lower-case digits
        // that parse_info also produces.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace virla
