/*
 * Views raw memory as characters so the header's FNV-1a hashes it.
 */
#include "engine/io/stable_hash.h"

namespace virla {

std::uint64_t stable_hash_bytes(const void* data, std::size_t size, std::uint64_t h) {
    return stable_hash(std::string_view(static_cast<const char*>(data), size), h);
}

}  // namespace virla
