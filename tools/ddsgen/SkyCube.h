#pragma once
// A sky cube map: a vertical gradient from the horizon colour to the zenith colour above the horizon, fading
// into a darker ground colour below it, with a full mip chain in which every level is the sky blurred by a
// wider lobe (level 0 sharp, the last level the cosine-weighted light a surface of that facing receives),
// so the renderer can take specular light by roughness and diffuse light from the last level.
#include <array>
#include <cstdint>
#include <vector>

class SkyCube
{
public:
    using Colour = std::array<float, 3>;  // texel values 0..1

    SkyCube(const Colour& zenith, const Colour& horizon, const Colour& ground);

    // Number of levels of a full chain for faces of size x size texels (size a power of two).
    static std::uint32_t MipCount(std::uint32_t size);
    // RGBA8 texels in the order of a cube map file: face +x, -x, +y, -y, +z, -z, each with its levels from
    // the largest, rows top first.
    std::vector<std::uint8_t> Texels(std::uint32_t size) const;

private:
    // The sky's colour towards a direction whose vertical component (y up) is `up` (-1..1).
    Colour Radiance(float up) const;
    // Mip level `level` of a chain of `levels` towards a direction whose vertical component is `up`: the
    // sky weighted by the level's lobe around that direction.
    Colour Filtered(float up, std::uint32_t level, std::uint32_t levels) const;

    Colour zenith;
    Colour horizon;
    Colour ground;
};
