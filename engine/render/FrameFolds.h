#pragma once
#include <cstdint>

// Steps of the frame that the renderer can draw in fewer or smaller passes than one pass per operation,
// each giving the same picture within a few levels (the frame tests pin how far). A software rasteriser
// pays for every pass over the frame's pixels; a GPU hardly does, and draws every step as separate passes.
// Bits can be combined.
namespace FrameFold
{
// The frame clears only what a pass reads before anything writes it: the G-buffer's world position and
// object ids (instead of eleven targets at its start, and the flip-flop target before the tone mapping).
constexpr std::uint32_t Clears = 1u << 0;
// The ambient occlusion stays in "halfTex", where the lighting reads it, without a copy at the frame's size.
constexpr std::uint32_t OcclusionCopy = 1u << 1;
// With a sun as the first light: a sky pass and one opaque pass of the sun's, the ambient and the surfaces'
// own light instead of the clear of "HDRTex", an additive sun pass and an emissive pass.
constexpr std::uint32_t SunAndAmbient = 1u << 2;
// Bloom in five passes: the bright part drawn straight at half size, and the blur added by the tone mapping
// instead of two up-sampling passes and an additive combine over the lit scene.
constexpr std::uint32_t Bloom = 1u << 3;
// Fog drawn by a pixel pass into its half-size target and scaled up by the tone mapping as it reads it,
// instead of a compute dispatch and an up-sampling pass to the frame's size.
constexpr std::uint32_t Fog = 1u << 4;
// The default materials' geometry shader bound only for the point lights' cube shadow passes: in every
// other pass it hands each triangle on unchanged.
constexpr std::uint32_t CubeOnlyGeometryStage = 1u << 5;
// The interface handed to the frame (GraphicsEngine::SetFrameInterface) laid over the picture by the last
// pass into the back buffer (the anti-aliasing, or the scale-up) instead of by a pass of its own.
constexpr std::uint32_t InterfaceInLastPass = 1u << 6;

constexpr std::uint32_t None = 0;
constexpr std::uint32_t All =
    Clears | OcclusionCopy | SunAndAmbient | Bloom | Fog | CubeOnlyGeometryStage | InterfaceInLastPass;
}  // namespace FrameFold
