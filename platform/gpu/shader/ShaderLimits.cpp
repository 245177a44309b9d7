#include "platform/gpu/shader/ShaderLimits.h"

#include <spirv_cross/spirv.h>

#include "platform/gpu/shader/BufferNesting.h"
#include "platform/gpu/shader/ResourceSlots.h"
#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/SpirvModuleScan.h"
#include "platform/gpu/shader/TemporaryRegisters.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr uint64_t BytesPerRegister = 16;

// The type a variable's arrays hold (an array of buffers is that many buffers).
uint32_t ElementOf(const SpirvModuleScan& scan, uint32_t type)
{
    for (int depth = 0; depth < 64 && scan.Type(type).kind == SpirvType::Kind::Array; ++depth)
    {
        type = scan.Type(type).elementType;
    }
    return type;
}

// A constant buffer's or a tbuffer's members laid out as the GL layer lays them (std140), each buffer of an
// array under the limit on its own: the member that takes it past its 16-byte constants.
std::optional<std::string> BufferSize(const SpirvModuleScan& scan, uint32_t block, uint32_t variable,
                                      const char* kind, const char* holder)
{
    const SpirvType& structure = scan.Type(block);
    uint64_t end = 0;
    std::optional<uint32_t> crossing;
    for (uint32_t i = 0; i < structure.members.size(); ++i)
    {
        const SpirvType& member = scan.Type(structure.members[i]);
        const int order = scan.MemberRowMajor(block, i) ? 1 : 0;
        end = SaturatingAdd(SaturatingRoundUp(end, member.align[order]), member.size[order]);
        if (!crossing && WholeCount(end, BytesPerRegister) > ShaderLimits::ConstantBufferRegisters)
        {
            crossing = i;
        }
    }
    if (!crossing)
    {
        return std::nullopt;
    }
    // The buffer is known by its block's name, as reflection names it.
    const std::string name = scan.NameOf(block).starts_with('%') ? scan.NameOf(variable) : scan.NameOf(block);
    return std::string(kind) + " " + name + " member " + scan.MemberName(block, *crossing) +
           ": the buffer takes " + WholeCountText(end, BytesPerRegister) + " 16-byte constants; a " + holder +
           " holds at most " + std::to_string(ShaderLimits::ConstantBufferRegisters);
}

std::optional<std::string> BufferSizes(const SpirvModuleScan& scan)
{
    for (const SpirvVariable& variable : scan.Variables())
    {
        const uint32_t block = ElementOf(scan, variable.type);
        // A push-constant block is a cbuffer to Direct3D, which knows no other kind.
        if ((variable.storage == SpvStorageClassUniform || variable.storage == SpvStorageClassPushConstant) &&
            scan.HasDecoration(block, SpvDecorationBlock))
        {
            if (auto refusal = BufferSize(scan, block, variable.id, "cbuffer", "constant buffer"))
            {
                return refusal;
            }
        }
        else if (ResourceSlots::IsTextureBuffer(scan, variable))
        {
            if (auto refusal = BufferSize(scan, block, variable.id, "tbuffer", "texture buffer"))
            {
                return refusal;
            }
        }
    }
    return std::nullopt;
}

// Every groupshared variable declared, together: the one that takes them past the memory a group shares.
std::optional<std::string> GroupShared(const SpirvModuleScan& scan)
{
    uint64_t bytes = 0;
    std::optional<uint32_t> crossing;
    for (const SpirvVariable& variable : scan.Variables())
    {
        if (variable.storage != SpvStorageClassWorkgroup)
        {
            continue;
        }
        bytes = SaturatingAdd(bytes, scan.Type(variable.type).sharedBytes);
        if (!crossing && bytes > ShaderLimits::GroupSharedBytes)
        {
            crossing = variable.id;
        }
    }
    if (!crossing)
    {
        return std::nullopt;
    }
    return "groupshared " + scan.NameOf(*crossing) + ": the shader's groupshared memory takes " +
           WholeCountText(bytes, 1) + " bytes; a thread group shares at most " +
           std::to_string(ShaderLimits::GroupSharedBytes);
}

// A pixel shader's inputs in 16-byte registers, at the fewest Direct3D's compiler could pack them into:
// the 32-bit components of every input together. Inputs it cannot pack together take more, so nothing
// within the registers is refused. The coverage mask is read from a register apart.
std::optional<std::string> PixelInputs(const SpirvModuleScan& scan)
{
    if (scan.ExecutionModel() != SpvExecutionModelFragment)
    {
        return std::nullopt;
    }
    uint64_t bytes = 0;
    std::optional<uint32_t> crossing;
    for (const SpirvVariable& variable : scan.Variables())
    {
        if (variable.storage != SpvStorageClassInput || scan.BuiltIn(variable.id) == SpvBuiltInSampleMask)
        {
            continue;
        }
        bytes = SaturatingAdd(bytes, scan.Type(variable.type).sharedBytes);
        if (!crossing && WholeCount(bytes, BytesPerRegister) > ShaderLimits::PixelInputRegisters)
        {
            crossing = variable.id;
        }
    }
    if (!crossing)
    {
        return std::nullopt;
    }
    return "input " + scan.NameOf(*crossing) + ": the pixel shader's inputs take " +
           WholeCountText(bytes, BytesPerRegister) + " registers; a pixel shader has " +
           std::to_string(ShaderLimits::PixelInputRegisters) + " input registers";
}

}  // namespace

std::optional<std::string> ShaderLimits::Check(const std::vector<uint32_t>& spirv,
                                               std::span<const ConstantTable> tables)
{
    SpirvModuleScan scan;
    if (!scan.Read(spirv))
    {
        return "the SPIR-V code cannot be read";
    }
    if (auto refusal = BufferNesting::Check(scan))
    {
        return refusal;
    }
    if (auto refusal = BufferSizes(scan))
    {
        return refusal;
    }
    if (auto refusal = GroupShared(scan))
    {
        return refusal;
    }
    if (auto refusal = ResourceSlots(scan).Check())
    {
        return refusal;
    }
    if (auto refusal = PixelInputs(scan))
    {
        return refusal;
    }
    return TemporaryRegisters(scan).Check(tables);
}

}  // namespace Kiv::GpuShader
