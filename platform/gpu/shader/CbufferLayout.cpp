#include "platform/gpu/shader/CbufferLayout.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr uint32_t RoundUp(uint32_t value, uint32_t align)
{
    return (value + align - 1) / align * align;
}

void Flatten(const ReflectedVariable& variable, const std::string& prefix, uint32_t base, bool topLevel,
             uint32_t* running, std::vector<TightVariable>* out)
{
    const std::string name = prefix.empty() ? variable.name : prefix + "." + variable.name;
    if (variable.isStruct)
    {
        for (const ReflectedVariable& member : variable.members)
        {
            Flatten(member, name, base + variable.offset, false, running, out);
        }
        return;
    }
    if (name.size() >= 2 && name.starts_with("__"))
    {
        return;
    }
    TightVariable leaf;
    leaf.name = name;
    leaf.typeName = variable.typeName;
    leaf.size = variable.rows * variable.columns * 4;
    leaf.offset = *running;
    leaf.compilerOffset = base + variable.offset;
    leaf.defaultValue = topLevel ? &variable.defaultValue : nullptr;
    *running += leaf.size;
    out->push_back(std::move(leaf));
}

bool HasArray(const std::vector<ReflectedVariable>& variables)
{
    for (const ReflectedVariable& variable : variables)
    {
        if (variable.elements > 0 || HasArray(variable.members))
        {
            return true;
        }
    }
    return false;
}

struct Std140Shape
{
    uint32_t align = 4;
    uint32_t size = 4;
};

std::optional<std::string> CheckMembers(const std::vector<ReflectedVariable>& members,
                                        const std::string& buffer, const std::string& prefix, uint32_t* end);

// std140 alignment and size of one member (whole array), after checking its inner layout.
std::optional<std::string> Shape(const ReflectedVariable& variable, const std::string& buffer,
                                 const std::string& path, Std140Shape* shape)
{
    Std140Shape element;
    if (variable.isStruct)
    {
        uint32_t end = 0;
        if (auto error = CheckMembers(variable.members, buffer, path, &end))
        {
            return error;
        }
        element.align = 16;
        element.size = RoundUp(end, 16);
    }
    else if (variable.rows > 1)
    {
        if (variable.matrixStride != 16)
        {
            return "cbuffer " + buffer + " member " + path + ": matrix stride " +
                   std::to_string(variable.matrixStride) + " is not std140's 16";
        }
        // One 16-byte vector per matrix row or column, whichever the layout stores.
        const uint32_t elementBytes = variable.elements > 0 ? variable.arrayStride : variable.size;
        element.align = 16;
        element.size = RoundUp(elementBytes, 16);
    }
    else
    {
        element.align = variable.columns == 1 ? 4 : (variable.columns == 2 ? 8 : 16);
        element.size = variable.columns * 4;
    }
    if (variable.elements == 0)
    {
        *shape = element;
        return std::nullopt;
    }
    const uint32_t stride = RoundUp(element.size, 16);
    if (variable.arrayStride != stride)
    {
        return "cbuffer " + buffer + " member " + path + ": array stride " +
               std::to_string(variable.arrayStride) + " is not std140's " + std::to_string(stride);
    }
    shape->align = 16;
    shape->size = stride * variable.elements;
    return std::nullopt;
}

std::optional<std::string> CheckMembers(const std::vector<ReflectedVariable>& members,
                                        const std::string& buffer, const std::string& prefix, uint32_t* end)
{
    uint32_t cursor = 0;
    for (const ReflectedVariable& member : members)
    {
        const std::string path = prefix.empty() ? member.name : prefix + "." + member.name;
        Std140Shape shape;
        if (auto error = Shape(member, buffer, path, &shape))
        {
            return error;
        }
        const uint32_t expected = RoundUp(cursor, shape.align);
        if (member.offset != expected)
        {
            return "cbuffer " + buffer + " member " + path + ": offset " + std::to_string(member.offset) +
                   " in HLSL packing, std140 places it at " + std::to_string(expected);
        }
        cursor = expected + shape.size;
    }
    *end = cursor;
    return std::nullopt;
}

}  // namespace

std::vector<TightVariable> CbufferLayout::FlattenTight(const ReflectedConstantBuffer& buffer)
{
    std::vector<TightVariable> out;
    uint32_t running = 0;
    for (const ReflectedVariable& variable : buffer.variables)
    {
        Flatten(variable, "", 0, true, &running, &out);
    }
    return out;
}

std::optional<std::string> CbufferLayout::CheckStd140(const ReflectedConstantBuffer& buffer)
{
    uint32_t end = 0;
    return CheckMembers(buffer.variables, buffer.name, "", &end);
}

std::optional<std::string> CbufferLayout::CheckTightOffsets(const ReflectedConstantBuffer& buffer)
{
    if (HasArray(buffer.variables))
    {
        if (buffer.name == "MaterialBuffer")
        {
            return "cbuffer " + buffer.name + ": arrays cannot be addressed by reflection's offsets";
        }
        return std::nullopt;
    }
    for (const TightVariable& leaf : FlattenTight(buffer))
    {
        if (leaf.offset != leaf.compilerOffset)
        {
            return "cbuffer " + buffer.name + " member " + leaf.name + ": reflection places it at " +
                   std::to_string(leaf.offset) + " but the compiler at " +
                   std::to_string(leaf.compilerOffset) + " (add explicit padding members)";
        }
    }
    return std::nullopt;
}

}  // namespace Kiv::GpuShader
