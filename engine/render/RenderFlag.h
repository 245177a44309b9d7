#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// What a material or an entry asks of the frame: its domain (forward or deferred), how it blends, whether
// it is drawn as wireframe, outlined, left out of the shadow passes, or is a particle material. Values
// are combined bit by bit.
namespace RenderFlag
{
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Alpha = 1;
constexpr std::uint32_t PremultipliedAlpha = 2;
constexpr std::uint32_t Additive = 4;
constexpr std::uint32_t DomainForward = 8;
constexpr std::uint32_t DomainDeferred = 16;
constexpr std::uint32_t WireMesh = 32;
constexpr std::uint32_t Outline = 64;
constexpr std::uint32_t IgnoreShadowPass = 128;
constexpr std::uint32_t ParticleSystem = 256;

// The value of a flag's name as material files write it ("RenderFlag_Alpha"); names match exactly.
std::optional<std::uint32_t> FromName(std::string_view name);
}  // namespace RenderFlag
