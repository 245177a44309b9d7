#include "platform/gpu/shader/BufferNesting.h"

#include <spirv_cross/spirv.h>

#include <unordered_set>

namespace Kiv::GpuShader
{
namespace
{

// The type an array holds, through every dimension.
uint32_t Innermost(const SpirvModuleScan& scan, uint32_t type, bool* array)
{
    for (int depth = 0; depth < 64 && (scan.Type(type).kind == SpirvType::Kind::Array ||
                                       scan.Type(type).kind == SpirvType::Kind::RuntimeArray);
         ++depth)
    {
        *array = true;
        type = scan.Type(type).elementType;
    }
    return type;
}

// A structured or byte-address buffer's block: a struct the front end marks as a buffer of its own. (A
// constant buffer's block is a Block in Uniform storage, which may be arrayed: ConstantBuffer<S> B[2].)
bool IsBufferBlock(const SpirvModuleScan& scan, uint32_t type, uint32_t storage)
{
    return scan.Type(type).kind == SpirvType::Kind::Struct &&
           (scan.HasDecoration(type, SpvDecorationBufferBlock) ||
            (storage == SpvStorageClassStorageBuffer && scan.HasDecoration(type, SpvDecorationBlock)));
}

std::string Refusal(const std::string& name, bool inStruct)
{
    return "buffer " + name +
           (inStruct ? ": a structured or byte-address buffer in a struct cannot be compiled here; declare "
                       "each buffer on its own, outside any struct"
                     : ": an array of structured or byte-address buffers cannot be compiled here; declare "
                       "each buffer on its own, at a register of its own");
}

// A buffer's block among a struct's members, or those of the structs it holds, each struct looked at once.
std::optional<std::string> InStruct(const SpirvModuleScan& scan, uint32_t structure,
                                    std::unordered_set<uint32_t>* seen, int depth)
{
    if (depth > 64 || !seen->insert(structure).second)
    {
        return std::nullopt;
    }
    const std::vector<uint32_t>& members = scan.Type(structure).members;
    for (uint32_t i = 0; i < members.size(); ++i)
    {
        bool array = false;
        const uint32_t member = Innermost(scan, members[i], &array);
        if (scan.Type(member).kind != SpirvType::Kind::Struct)
        {
            continue;
        }
        if (scan.HasDecoration(member, SpvDecorationBufferBlock) ||
            scan.HasDecoration(member, SpvDecorationBlock))
        {
            return Refusal(scan.NameOf(structure) + "." + scan.MemberName(structure, i), true);
        }
        if (auto refusal = InStruct(scan, member, seen, depth + 1))
        {
            return refusal;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> BufferNesting::Check(const SpirvModuleScan& scan)
{
    std::unordered_set<uint32_t> seen;
    for (const SpirvVariable& variable : scan.Variables())
    {
        bool array = false;
        const uint32_t type = Innermost(scan, variable.type, &array);
        if (array && IsBufferBlock(scan, type, variable.storage))
        {
            return Refusal(scan.NameOf(variable.id), false);
        }
        if (scan.Type(type).kind == SpirvType::Kind::Struct)
        {
            if (auto refusal = InStruct(scan, type, &seen, 0))
            {
                return refusal;
            }
        }
    }
    return std::nullopt;
}

}  // namespace Kiv::GpuShader
