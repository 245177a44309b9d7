// The CPU records of the renderer's constant buffers lie byte for byte where the shaders read them: every
// member's offset in the records against the offset the shader compiler gives the same member of the
// shaders' shared declarations (EngineAssets/Shaders/Common.hlsl).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/FrameConstants.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"

namespace
{

using Kiv::GpuShader::HlslReflection;
using Kiv::GpuShader::ReflectedConstantBuffer;
using Kiv::GpuShader::ReflectedVariable;

// Reads one member of every buffer (so that none is left out) and of the light record. A shader stage has
// fourteen constant-buffer slots, b0-b13: the anti-aliasing buffer, at b14 in the shared include, is read
// where the anti-aliasing shader reads it, at b0 in place of the frame buffer, by a shader of its own.
constexpr const char* UsesEveryBuffer = R"(
#include "Common.hlsl"
float4 main(float4 position : SV_Position) : SV_Target
{
    float4 sum = View[0] + Projection[1] + InverseProjection[2] + CameraPosition + PlayerPosition + PlayerTrail[3];
    sum.x += ClientWidth + ClientHeight + FieldOfView + PlayerObjectId + ChargeEffect;
    sum += World[0] + NormalMatrix[1] + Skinned + ObjectId + SubObjectId + ObjectParameter + Bones[5][0];
    sum += MaterialParameter0;
    sum += float4(Lights[1].Color, Lights[1].Intensity) + float4(Lights[1].Position, Lights[1].Type);
    sum += float4(Lights[1].Direction, Lights[1].InnerAngle) + Lights[1].OuterAngle + Lights[1].Range;
    sum += Lights[1].ShadowIndex + Lights[1].CastsShadow + Lights[1].ShadowMatrix[0] + LightCount;
    sum += DebugMode + VideoWidth + VideoHeight + VideoClientWidth + VideoClientHeight;
    sum += TotalTime + DeltaTime + EffectValueB + EffectValueA;
    sum += BlurStep + BloomStrength + BloomThreshold + BloomSaturation;
    sum += Kernel[2] + KernelSize.x + TintColor + TintEnabled + Health + Mana;
    sum += BakedShadowMatrix[0] + float4(BakedLightColor, 1) + float4(BakedLightPosition, 1) + float4(BakedLightDirection, 1);
    sum += Volumes[1].Transform[0] + Volumes[1].Parameters + FogHeight + FogDensity + VolumeCount;
    return sum;
}
)";

// Compiled as a second shader because its buffer takes the slot the frame buffer has in the first
// one. The macro has to be defined before the include to have its effect there. Reading both
// members gives the table's two FXAABuffer rows something to be checked against.
constexpr const char* UsesTheAntiAliasingBuffer = R"(
#define KIV_FXAA_AT_B0
#include "Common.hlsl"
float4 main(float4 position : SV_Position) : SV_Target
{
    return InverseClientWidth + InverseClientHeight;
}
)";

// One expected placement: the names are the shader's, the numbers come from the CPU record. The
// two sides are joined only by these strings, so renaming a buffer or a member in the shaders
// needs the same change in the table, or the lookup fails.
struct Member
{
    // The constant buffer's name as the shaders declare it, not the name of the CPU record.
    const char* buffer;
    const char* name;  // "Lights.Intensity": a member of the array's struct
    // In bytes, counted from the start of the buffer for a plain name, but from the start of one
    // array element for a dotted one: "Lights.Intensity" holds its offset within LightData,
    // wherever the array itself begins. The array's own place is checked by the separate "Lights"
    // row.
    std::size_t offset;
    // The size of the whole buffer, also in the rows for members of a struct: the "Lights.Color"
    // row holds sizeof(LightBufferRecord), not sizeof(LightData).
    std::size_t bufferSize;
};

// Rows are checked one by one, so a new record member is compared only once it has a row here, and
// its buffer must be read by one of the two shaders above. Bones has no record to take an offset
// from: it starts at 0, and its size is SkinningPaletteSize matrices of 64 bytes, sixteen 4-byte
// floats each. The shader's separate bloom values share one record member, parameters:
// BloomStrength is at its start and BloomSaturation 8 bytes on, past two 4-byte values.
const Member Members[] = {
    {"FrameBuffer", "View", offsetof(FrameBufferRecord, view), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "Projection", offsetof(FrameBufferRecord, projection), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "InverseProjection", offsetof(FrameBufferRecord, inverseProjection),
     sizeof(FrameBufferRecord)},
    {"FrameBuffer", "CameraPosition", offsetof(FrameBufferRecord, cameraPosition), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "PlayerPosition", offsetof(FrameBufferRecord, playerPosition), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "PlayerTrail", offsetof(FrameBufferRecord, playerTrail), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "ClientWidth", offsetof(FrameBufferRecord, clientWidth), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "ClientHeight", offsetof(FrameBufferRecord, clientHeight), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "FieldOfView", offsetof(FrameBufferRecord, fieldOfView), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "PlayerObjectId", offsetof(FrameBufferRecord, playerObjectId), sizeof(FrameBufferRecord)},
    {"FrameBuffer", "ChargeEffect", offsetof(FrameBufferRecord, chargeEffect), sizeof(FrameBufferRecord)},
    {"ObjectBuffer", "World", offsetof(ObjectBufferRecord, world), sizeof(ObjectBufferRecord)},
    {"ObjectBuffer", "NormalMatrix", offsetof(ObjectBufferRecord, normalMatrix), sizeof(ObjectBufferRecord)},
    {"ObjectBuffer", "Skinned", offsetof(ObjectBufferRecord, skinned), sizeof(ObjectBufferRecord)},
    {"ObjectBuffer", "ObjectId", offsetof(ObjectBufferRecord, objectId), sizeof(ObjectBufferRecord)},
    {"ObjectBuffer", "SubObjectId", offsetof(ObjectBufferRecord, subObjectId), sizeof(ObjectBufferRecord)},
    {"ObjectBuffer", "ObjectParameter", offsetof(ObjectBufferRecord, objectParameter),
     sizeof(ObjectBufferRecord)},
    {"AnimationBuffer", "Bones", 0, SkinningPaletteSize * 64},
    {"LightBuffer", "Lights", offsetof(LightBufferRecord, lights), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.Color", offsetof(LightData, colour), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.Intensity", offsetof(LightData, intensity), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.Position", offsetof(LightData, position), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.Type", offsetof(LightData, type), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.Direction", offsetof(LightData, direction), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.InnerAngle", offsetof(LightData, innerAngle), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.OuterAngle", offsetof(LightData, outerAngle), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.Range", offsetof(LightData, range), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.ShadowIndex", offsetof(LightData, shadowIndex), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.CastsShadow", offsetof(LightData, castsShadow), sizeof(LightBufferRecord)},
    {"LightBuffer", "Lights.ShadowMatrix", offsetof(LightData, shadowMatrix), sizeof(LightBufferRecord)},
    {"LightBuffer", "LightCount", offsetof(LightBufferRecord, count), sizeof(LightBufferRecord)},
    {"DebugBuffer", "DebugMode", offsetof(DebugBufferRecord, mode), sizeof(DebugBufferRecord)},
    {"VideoInfoBuffer", "VideoWidth", offsetof(VideoInfoRecord, videoWidth), sizeof(VideoInfoRecord)},
    {"VideoInfoBuffer", "VideoClientHeight", offsetof(VideoInfoRecord, clientHeight),
     sizeof(VideoInfoRecord)},
    {"TimerBuffer", "TotalTime", offsetof(TimerRecord, totalSeconds), sizeof(TimerRecord)},
    {"TimerBuffer", "DeltaTime", offsetof(TimerRecord, frameSeconds), sizeof(TimerRecord)},
    {"TimerBuffer", "EffectValueB", offsetof(TimerRecord, effectValueB), sizeof(TimerRecord)},
    {"TimerBuffer", "EffectValueA", offsetof(TimerRecord, effectValueA), sizeof(TimerRecord)},
    {"BloomBuffer", "BlurStep", offsetof(BloomRecord, blurStep), sizeof(BloomRecord)},
    {"BloomBuffer", "BloomStrength", offsetof(BloomRecord, parameters), sizeof(BloomRecord)},
    {"BloomBuffer", "BloomSaturation", offsetof(BloomRecord, parameters) + 8, sizeof(BloomRecord)},
    {"PostProcessBuffer", "Kernel", offsetof(PostProcessRecord, kernel), sizeof(PostProcessRecord)},
    {"PostProcessBuffer", "KernelSize", offsetof(PostProcessRecord, kernelSize), sizeof(PostProcessRecord)},
    {"ColorBuffer", "TintColor", offsetof(ColorRecord, tint), sizeof(ColorRecord)},
    {"ColorBuffer", "TintEnabled", offsetof(ColorRecord, tintEnabled), sizeof(ColorRecord)},
    {"HealthAndManaBuffer", "Health", offsetof(HealthAndManaRecord, health), sizeof(HealthAndManaRecord)},
    {"HealthAndManaBuffer", "Mana", offsetof(HealthAndManaRecord, mana), sizeof(HealthAndManaRecord)},
    {"BakedShadowBuffer", "BakedShadowMatrix", offsetof(BakedShadowRecord, shadowMatrix),
     sizeof(BakedShadowRecord)},
    {"BakedShadowBuffer", "BakedLightColor", offsetof(BakedShadowRecord, lightColour),
     sizeof(BakedShadowRecord)},
    {"BakedShadowBuffer", "BakedLightPosition", offsetof(BakedShadowRecord, virtualLightPosition),
     sizeof(BakedShadowRecord)},
    {"BakedShadowBuffer", "BakedLightDirection", offsetof(BakedShadowRecord, lightDirection),
     sizeof(BakedShadowRecord)},
    {"VolumeBuffer", "Volumes", offsetof(VolumeBufferRecord, volumes), sizeof(VolumeBufferRecord)},
    {"VolumeBuffer", "Volumes.Transform", offsetof(FogVolumeRecord, transform), sizeof(VolumeBufferRecord)},
    {"VolumeBuffer", "Volumes.Parameters", offsetof(FogVolumeRecord, parameters), sizeof(VolumeBufferRecord)},
    {"VolumeBuffer", "FogHeight", offsetof(VolumeBufferRecord, fogHeight), sizeof(VolumeBufferRecord)},
    {"VolumeBuffer", "FogDensity", offsetof(VolumeBufferRecord, fogDensity), sizeof(VolumeBufferRecord)},
    {"VolumeBuffer", "VolumeCount", offsetof(VolumeBufferRecord, volumeCount), sizeof(VolumeBufferRecord)},
    {"FXAABuffer", "InverseClientWidth", offsetof(FxaaRecord, inverseClientWidth), sizeof(FxaaRecord)},
    {"FXAABuffer", "InverseClientHeight", offsetof(FxaaRecord, inverseClientHeight), sizeof(FxaaRecord)},
};

// Looks a name up one level at a time, calling itself on a variable's members for the part after
// the first dot. "Lights.Intensity" first finds "Lights" among the buffer's variables, then
// "Intensity" among that variable's members. The result points into the vector passed in, so it is
// valid only while that vector is neither changed nor destroyed; it is null when some part of the
// name isn't found.
const ReflectedVariable* Find(const std::vector<ReflectedVariable>& variables, const std::string& name)
{
    // For a name without a dot this is npos, and substr(0, npos) below yields the whole name, so
    // one comparison serves both kinds.
    const std::size_t dot = name.find('.');
    for (const ReflectedVariable& variable : variables)
    {
        if (variable.name == name.substr(0, dot))
        {
            // The first match decides: if its members lack the rest of the name, the answer is
            // null and no later variable is tried. The test for npos also keeps dot + 1 from
            // wrapping round to 0, which would search the members for the full name again.
            return dot == std::string::npos ? &variable : Find(variable.members, name.substr(dot + 1));
        }
    }
    return nullptr;
}

// Compiles both shaders, gathers the constant buffers reflected from them in one list, then looks
// up every row of the table in it. Nothing is drawn: the shaders exist only to make the compiler
// lay the buffers out.
TEST(FrameConstants, RecordOffsetsMatchTheShadersDeclarations)
{
    // KIV_SOURCE_DIR has to be set in the environment and name the folder that holds EngineAssets.
    const std::filesystem::path shaders =
        std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets" / "Shaders";
    // Holds the buffers by value, so they outlive the reflection of each pass through the loop. It
    // is complete before the second loop takes pointers into it; growing it there could leave them
    // dangling.
    std::vector<ReflectedConstantBuffer> buffers;
    for (const char* source : {UsesEveryBuffer, UsesTheAntiAliasingBuffer})
    {
        // The source text comes from the string. The path places it in the shaders' folder, beside
        // the Common.hlsl that its include names.
        const auto compiled = Kiv::GpuShader::HlslCompiler::Compile(
            source, (shaders / "Offsets_PS.hlsl").string(), Kiv::GpuShader::HlslStage::Pixel);
        // Without a compiled shader there is nothing to reflect, so a failure ends the test here
        // and prints the compiler's messages.
        ASSERT_TRUE(compiled.ok) << compiled.diagnostics;
        HlslReflection reflection;
        std::string error;
        ASSERT_TRUE(Kiv::GpuShader::ShaderReflector::Reflect(compiled.shader, &reflection, &error)) << error;
        buffers.insert(buffers.end(), reflection.constantBuffers.begin(), reflection.constantBuffers.end());
    }
    for (const Member& member : Members)
    {
        const ReflectedConstantBuffer* buffer = nullptr;
        for (const ReflectedConstantBuffer& candidate : buffers)
        {
            // There is no early exit, so the last buffer of that name wins if both shaders report
            // one.
            buffer = candidate.name == member.buffer ? &candidate : buffer;
        }
        // Asserted because the next lines dereference it; a missing buffer ends the whole test,
        // not just this row.
        ASSERT_NE(buffer, nullptr) << member.buffer;
        // The size is checked as well because matching offsets say nothing about what follows the
        // last listed member, such as padding at the end of a record. Being an expectation, it
        // lets the loop go on, so one run shows every row that differs.
        EXPECT_EQ(buffer->size, member.bufferSize) << member.buffer;
        const ReflectedVariable* variable = Find(buffer->variables, member.name);
        ASSERT_NE(variable, nullptr) << member.buffer << " " << member.name;
        // Both sides count from the same base: Find returns the member's own variable for a dotted
        // name, whose offset is compared with the one inside the element's record.
        EXPECT_EQ(variable->offset, member.offset) << member.buffer << " " << member.name;
    }
}

}  // namespace
