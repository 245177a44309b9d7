#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// An X window dump (what `xwd` writes) of a true-colour screen, as tightly packed RGBA8 rows, top row
// first (alpha 255).
struct XwdImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// False, with the reason, for a file that is not a 24- or 32-bit true-colour dump.
bool ReadXwd(const std::filesystem::path& path, XwdImage& image, std::string& error);
