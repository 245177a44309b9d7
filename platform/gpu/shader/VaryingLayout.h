#pragma once
// Where the generated GLSL places a stage's varyings, by semantic, so that a pixel shader that declares its
// inputs in another order or only some of them still meets the vertex shader's outputs (separate shader
// objects meet by location):
// - each semantic has a location of its own choice: TEXCOORD0-31 at 0-31, COLOR0-1 at 16-17, NORMAL 18,
//   TANGENT 19, BINORMAL 20, POSITION 21, any other semantic at 22-29 by a hash of its name;
// - a varying whose location a varying declared before it took takes the first free locations after it
//   (TEXCOORD16 beside COLOR0, two semantics of one hash, a matrix over the next TEXCOORD);
// - once the 32 locations are taken, a scalar or vector shares a location with varyings of its type and
//   interpolation, in the components they leave (as Direct3D packs 32-bit components into a register).
// Direct3D gives its registers in declaration order, and a pixel shader meets its vertex shader when it
// declares the vertex shader's outputs, or the first of them, in their order: both sides then place them
// alike, since a varying's place depends only on those declared before it. A pixel shader whose varyings
// all take their own choice reads them in any order.
#include <spirv_cross/spirv_cross_c.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kiv::GpuShader
{

class VaryingLayout
{
public:
    // The locations of one stage's inputs or outputs: Direct3D's 32 registers, as many as Mesa's drivers
    // take.
    static constexpr size_t Locations = 32;

    // The location a varying of this semantic takes when no varying declared before it took it
    // ("TEXCOORD3" -> 3); -1 for system values ("SV_...").
    static int PreferredLocation(const std::string& semantic);
    // "texcoord3" -> "TEXCOORD", 3; an index too large for 32 bits reads as the largest one.
    static void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index);
    static std::string SemanticOf(spvc_compiler compiler, SpvId id);

    // Decorates the varyings of one interface with their locations (and components where they share one);
    // false with the reason when they do not fit. A geometry shader's inputs are arrays of vertices
    // (perVertex): one vertex counts.
    static bool Place(spvc_compiler compiler, std::vector<spvc_reflected_resource> varyings, bool perVertex,
                      std::string* error);
};

}  // namespace Kiv::GpuShader
