#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// 64-bit FNV-1a over bytes: cheap, stable across runs and platforms, good enough for hash maps of short
// names and for keys that must not change between builds.
constexpr std::uint64_t Fnv1a(std::string_view bytes) noexcept
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes)
    {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Hasher of string-keyed maps that look up by std::string_view without building a string.
struct Fnv1aHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return static_cast<std::size_t>(Fnv1a(text));
    }
    std::size_t operator()(const std::string& text) const noexcept { return (*this)(std::string_view(text)); }
};
