#pragma once
// Hashes that give the same value on every machine, compiler and run (unlike
// std::hash), for seeds and cache keys: 64-bit FNV-1a over bytes, and the
// splitmix64 mix of an integer.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace virla {

constexpr std::uint64_t STABLE_HASH_START = 0xcbf29ce484222325ULL;

// FNV-1a of `bytes`, continuing from `h` (chain calls to hash several parts).
constexpr std::uint64_t stable_hash(std::string_view bytes, std::uint64_t h = STABLE_HASH_START) {
    for (char c : bytes) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The same over raw memory (a machine's own byte order: for local cache keys only).
std::uint64_t stable_hash_bytes(const void* data, std::size_t size, std::uint64_t h = STABLE_HASH_START);

// splitmix64 of `x`: spreads neighbouring integers far apart.
constexpr std::uint64_t stable_hash(std::uint64_t x) {
    std::uint64_t z = x + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
constexpr std::uint64_t stable_hash(std::int64_t x) { return stable_hash(static_cast<std::uint64_t>(x)); }
constexpr std::uint64_t stable_hash(int x) { return stable_hash(static_cast<std::uint64_t>(static_cast<std::int64_t>(x))); }

// A 32-bit seed from a name (the upper and lower halves folded together).
constexpr std::uint32_t stable_seed(std::string_view name) {
    const std::uint64_t h = stable_hash(name);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace virla
