#pragma once
// The world package's two outside inputs, read without trusting them:
// the info file "mundo.txt" (size and md5) and the package itself, a data-only
// archive of named files. Neither allocates by an announced size before checking it.
//
// Package layout (little-endian): "VPK1", u32 entry count, then per entry
// u16 path length, the path (UTF-8, relative, '/'-separated), u64 size, the bytes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace virla {

struct PackInfo {
    std::uint64_t size = 0;
    std::string md5;  // lower-case hex, "" when the file gave none
};

class PackReader {
public:
    static constexpr std::string_view MAGIC = "VPK1";
    // Largest package accepted, announced or read.
    static constexpr std::uint64_t MAX_PACK_BYTES = 1ull << 30;
    static constexpr std::uint32_t MAX_ENTRIES = 65536;
    static constexpr std::size_t MAX_PATH = 255;
    static constexpr std::size_t MAX_INFO_BYTES = 256;

    // "SIZE MD5" on one line (md5 optional). "" on success, else the reason.
    static std::string parse_info(std::string_view text, PackInfo* out);
    // The entries of a package by path. "" on success, else the reason; *out is
    // left empty on failure.
    static std::string read(std::string_view bytes, std::map<std::string, std::string>* out);
    // Builds a package (tools and tests).
    static std::string write(const std::map<std::string, std::string>& entries);
    // Whether a path may name a file of a package: relative, no "." or ".."
    // parts, no backslash or control character, a data file's extension.
    static bool safe_path(std::string_view path);
    // Lower-case hex md5 of the bytes.
    static std::string md5_hex(std::string_view bytes);
};

}  // namespace virla
