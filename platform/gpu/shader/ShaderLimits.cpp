#include "platform/gpu/shader/ShaderLimits.h"

#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/gpu/shader/SaturatingCount.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr uint64_t RegisterBytes = 16;

// How a type is laid out in a constant buffer under std140, in bytes, for a matrix stored by SPIR-V
// columns [0] and by SPIR-V rows [1] (a member's RowMajor decoration picks one; other types lay out alike),
// and how many registers it takes as a temporary.
struct Footprint
{
    uint64_t size[2] = {4, 4};
    uint64_t align[2] = {4, 4};
    uint64_t registers = 1;
    bool hasArray = false;
    uint32_t elementType = 0;  // an array's element type
    uint32_t components = 1;   // a vector's
    uint64_t scalarBytes = 4;  // a scalar's or a vector's component
};

// std140 alignment of a vector: two components align to twice a component, three or four to four times.
uint64_t VectorAlign(uint32_t components, uint64_t scalarBytes)
{
    return components == 2 ? 2 * scalarBytes : (components >= 3 ? 4 * scalarBytes : scalarBytes);
}

// std140 stride of a stored vector (a matrix's column or row): its size, rounded to its alignment and then
// to a register.
uint64_t VectorStride(uint32_t components, uint64_t scalarBytes)
{
    const uint64_t size = SaturatingMul(components, scalarBytes);
    return SaturatingRoundUp(SaturatingRoundUp(size, VectorAlign(components, scalarBytes)), RegisterBytes);
}

uint64_t MemberKey(uint32_t structure, uint32_t member)
{
    return uint64_t{structure} << 32 | member;
}

// One pass over a module in order: names and decorations come before the types, types before the
// variables that use them.
class ModuleLimits
{
public:
    explicit ModuleLimits(const std::vector<uint32_t>& words) : words_(words) {}

    std::optional<std::string> Run()
    {
        if (words_.size() < 5)
        {
            return Unreadable();
        }
        for (size_t pos = 5; pos < words_.size();)
        {
            const uint32_t count = words_[pos] >> 16;
            if (count == 0 || count > words_.size() - pos)
            {
                return Unreadable();
            }
            Read(words_.data() + pos, count);
            if (refusal_)
            {
                return refusal_;
            }
            pos += count;
        }
        if (temporaryRegisters_ > ShaderLimits::TemporaryArrayRegisters)
        {
            return "array " + *crossingArray_ + ": the shader's temporary arrays take " +
                   WholeCountText(temporaryRegisters_, 1) + " registers; a shader holds at most " +
                   std::to_string(ShaderLimits::TemporaryArrayRegisters);
        }
        return std::nullopt;
    }

private:
    static std::string Unreadable() { return "the SPIR-V code cannot be read"; }

    void Read(const uint32_t* in, uint32_t count)
    {
        switch (in[0] & 0xFFFF)
        {
            case SpvOpName:
                if (count >= 3)
                {
                    names_[in[1]] = Text(in + 2, count - 2);
                }
                break;
            case SpvOpMemberName:
                if (count >= 4)
                {
                    memberNames_[MemberKey(in[1], in[2])] = Text(in + 3, count - 3);
                }
                break;
            case SpvOpDecorate:
                if (count >= 3 && in[2] == SpvDecorationBlock)
                {
                    blocks_.insert(in[1]);
                }
                break;
            case SpvOpMemberDecorate:
                if (count >= 4 && in[3] == SpvDecorationRowMajor)
                {
                    rowMajor_.insert(MemberKey(in[1], in[2]));
                }
                break;
            case SpvOpTypeBool:
                if (count >= 2)
                {
                    types_[in[1]] = Footprint{};
                }
                break;
            case SpvOpTypeInt:
            case SpvOpTypeFloat:
                if (count >= 3)
                {
                    Footprint scalar;
                    scalar.scalarBytes = std::max<uint64_t>(in[2] / 8, 1);
                    scalar.size[0] = scalar.size[1] = scalar.scalarBytes;
                    scalar.align[0] = scalar.align[1] = scalar.scalarBytes;
                    types_[in[1]] = scalar;
                }
                break;
            case SpvOpTypeVector:
                if (count >= 4)
                {
                    types_[in[1]] = Vector(Find(in[2]).scalarBytes, in[3]);
                }
                break;
            case SpvOpTypeMatrix:
                if (count >= 4)
                {
                    types_[in[1]] = Matrix(Find(in[2]), in[3]);
                }
                break;
            case SpvOpTypeArray:
                if (count >= 4)
                {
                    const auto length = constants_.find(in[3]);
                    // A length no constant gives cannot be bounded: it counts as beyond every limit.
                    types_[in[1]] =
                        Array(in[2], length != constants_.end() ? length->second : SaturatedCount);
                }
                break;
            case SpvOpTypeRuntimeArray:
                if (count >= 3)
                {
                    types_[in[1]] = Array(in[2], 0);
                }
                break;
            case SpvOpTypeStruct:
                if (count >= 2)
                {
                    Struct(in[1], in + 2, count - 2);
                }
                break;
            case SpvOpTypePointer:
                if (count >= 4)
                {
                    pointees_[in[1]] = in[3];
                }
                break;
            case SpvOpConstant:
            case SpvOpSpecConstant:
                if (count >= 4)
                {
                    constants_[in[2]] = count >= 5 ? (uint64_t{in[4]} << 32 | in[3]) : in[3];
                }
                break;
            case SpvOpVariable:
                if (count >= 4)
                {
                    Variable(in[1], in[2], in[3]);
                }
                break;
            default:
                break;
        }
    }

    // A literal string of an instruction's remaining words, up to its terminating zero.
    static std::string Text(const uint32_t* words, uint32_t count)
    {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
        {
            for (int byte = 0; byte < 4; ++byte)
            {
                const char c = static_cast<char>(words[i] >> (8 * byte));
                if (c == '\0')
                {
                    return text;
                }
                text += c;
            }
        }
        return text;
    }

    Footprint Find(uint32_t type) const
    {
        const auto found = types_.find(type);
        return found != types_.end() ? found->second : Footprint{};
    }

    static Footprint Vector(uint64_t scalarBytes, uint32_t components)
    {
        Footprint vector;
        vector.components = components;
        vector.scalarBytes = scalarBytes;
        vector.size[0] = vector.size[1] = SaturatingMul(components, scalarBytes);
        vector.align[0] = vector.align[1] = VectorAlign(components, scalarBytes);
        return vector;
    }

    // A matrix of `columns` column vectors: std140 stores each column (or each row, for a RowMajor member)
    // as an array element; as a temporary each column takes a register.
    static Footprint Matrix(const Footprint& column, uint32_t columns)
    {
        Footprint matrix;
        const uint64_t byColumns = VectorStride(column.components, column.scalarBytes);
        const uint64_t byRows = VectorStride(columns, column.scalarBytes);
        matrix.size[0] = SaturatingMul(columns, byColumns);
        matrix.align[0] = byColumns;
        matrix.size[1] = SaturatingMul(column.components, byRows);
        matrix.align[1] = byRows;
        matrix.registers = columns;
        matrix.scalarBytes = column.scalarBytes;
        return matrix;
    }

    Footprint Array(uint32_t elementType, uint64_t length) const
    {
        const Footprint element = Find(elementType);
        Footprint array;
        for (int order = 0; order < 2; ++order)
        {
            const uint64_t stride = SaturatingRoundUp(
                SaturatingRoundUp(element.size[order], element.align[order]), RegisterBytes);
            array.size[order] = SaturatingMul(length, stride);
            array.align[order] = SaturatingRoundUp(element.align[order], RegisterBytes);
        }
        array.registers = SaturatingMul(length, element.registers);
        array.hasArray = true;
        array.elementType = elementType;
        return array;
    }

    // The end of each member in turn under std140, in bytes.
    template <typename Visit>
    void LayMembers(uint32_t structure, const uint32_t* members, uint32_t count, Visit visit) const
    {
        uint64_t cursor = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const Footprint member = Find(members[i]);
            const int order = rowMajor_.contains(MemberKey(structure, i)) ? 1 : 0;
            cursor = SaturatingAdd(SaturatingRoundUp(cursor, member.align[order]), member.size[order]);
            visit(i, member, order, cursor);
        }
    }

    void Struct(uint32_t id, const uint32_t* members, uint32_t count)
    {
        Footprint structure;
        structure.registers = 0;
        uint64_t align = RegisterBytes;
        uint64_t end = 0;
        LayMembers(id, members, count,
                   [&](uint32_t, const Footprint& member, int order, uint64_t cursor)
                   {
                       align = std::max(align, SaturatingRoundUp(member.align[order], RegisterBytes));
                       end = cursor;
                       structure.registers = SaturatingAdd(structure.registers, member.registers);
                       structure.hasArray = structure.hasArray || member.hasArray;
                   });
        structure.size[0] = structure.size[1] = SaturatingRoundUp(end, align);
        structure.align[0] = structure.align[1] = align;
        types_[id] = structure;
        if (blocks_.contains(id))
        {
            blockMembers_[id].assign(members, members + count);
        }
    }

    void Variable(uint32_t pointerType, uint32_t id, uint32_t storage)
    {
        const auto pointee = pointees_.find(pointerType);
        if (pointee == pointees_.end())
        {
            return;
        }
        if (storage == SpvStorageClassUniform)
        {
            // An array of constant buffers is that many buffers, each under the limit on its own.
            uint32_t type = pointee->second;
            for (uint32_t element = Find(type).elementType; element != 0; element = Find(type).elementType)
            {
                type = element;
            }
            if (blocks_.contains(type))
            {
                ConstantBuffer(type, id);
            }
        }
        else if (storage == SpvStorageClassPrivate || storage == SpvStorageClassFunction)
        {
            const Footprint variable = Find(pointee->second);
            if (!variable.hasArray)
            {
                return;
            }
            temporaryRegisters_ = SaturatingAdd(temporaryRegisters_, variable.registers);
            if (!crossingArray_ && temporaryRegisters_ > ShaderLimits::TemporaryArrayRegisters)
            {
                crossingArray_ = NameOf(id);
            }
        }
    }

    void ConstantBuffer(uint32_t block, uint32_t variable)
    {
        const std::vector<uint32_t>& members = blockMembers_[block];
        uint64_t end = 0;
        std::optional<uint32_t> crossing;
        LayMembers(
            block, members.data(), static_cast<uint32_t>(members.size()),
            [&](uint32_t i, const Footprint&, int, uint64_t cursor)
            {
                end = cursor;
                if (!crossing && WholeCount(cursor, RegisterBytes) > ShaderLimits::ConstantBufferRegisters)
                {
                    crossing = i;
                }
            });
        if (!crossing)
        {
            return;
        }
        const auto memberName = memberNames_.find(MemberKey(block, *crossing));
        // The buffer is known by its block's name, as reflection names it.
        refusal_ = "cbuffer " + (names_.contains(block) ? NameOf(block) : NameOf(variable)) + " member " +
                   (memberName != memberNames_.end() && !memberName->second.empty()
                        ? memberName->second
                        : "#" + std::to_string(*crossing)) +
                   ": the buffer takes " + WholeCountText(end, RegisterBytes) +
                   " 16-byte constants; a constant buffer holds at most " +
                   std::to_string(ShaderLimits::ConstantBufferRegisters);
    }

    // Its debug name, or "%id" for an id without one.
    std::string NameOf(uint32_t id) const
    {
        const auto found = names_.find(id);
        return found != names_.end() && !found->second.empty() ? found->second : "%" + std::to_string(id);
    }

    const std::vector<uint32_t>& words_;
    std::unordered_map<uint32_t, std::string> names_;
    std::unordered_map<uint64_t, std::string> memberNames_;
    std::unordered_set<uint32_t> blocks_;
    std::unordered_set<uint64_t> rowMajor_;
    std::unordered_map<uint32_t, Footprint> types_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> blockMembers_;
    std::unordered_map<uint32_t, uint32_t> pointees_;
    std::unordered_map<uint32_t, uint64_t> constants_;
    uint64_t temporaryRegisters_ = 0;
    std::optional<std::string> crossingArray_;
    std::optional<std::string> refusal_;
};

}  // namespace

std::optional<std::string> ShaderLimits::Check(const std::vector<uint32_t>& spirv)
{
    return ModuleLimits(spirv).Run();
}

}  // namespace Kiv::GpuShader
