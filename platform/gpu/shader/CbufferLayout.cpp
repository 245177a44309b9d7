/*
 * Turns reflected constant buffers into flat lists of leaf variables and checks their offsets
 * against two placement schemes. Flattening walks nested structs depth first and threads one
 * running byte counter through the recursion, so each leaf carries both its tightly packed offset
 * and the compiler's. The std140 check recurses between a function that sizes one member and one
 * that places a member list, advancing a std140 cursor and a Direct3D cursor side by side. Both
 * checks return an empty optional on success and otherwise a message for the first mismatch.
 */
#include "platform/gpu/shader/CbufferLayout.h"

namespace Kiv::GpuShader
{
namespace
{

// Integer division drops the remainder: 20 with align 16 gives 35 / 16 = 2, so 32. The align must
// not be zero, and value + align - 1 must not wrap.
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
            // Member offsets are relative to their struct, so the base grows by the struct's
            // offset at each level: a member at 4 in a struct at 32 ends up at 36.
            Flatten(member, name, base + variable.offset, false, running, out);
        }
        return;
    }
    // The test looks at the whole dotted path, so it matches a top-level name or the members of a
    // top-level struct so named, not a nested "a.__b". A skipped leaf does not advance the running
    // offset.
    if (name.size() >= 2 && name.starts_with("__"))
    {
        return;
    }
    TightVariable leaf;
    leaf.name = name;
    leaf.typeName = variable.typeName;
    // Four bytes per component, with no padding and no array length: a 4x3 matrix counts as 48
    // bytes.
    leaf.size = variable.rows * variable.columns * 4;
    leaf.offset = *running;
    leaf.compilerOffset = base + variable.offset;
    // Points into the caller's reflected buffer, so that buffer must outlive the list. Struct
    // members get null.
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

struct Shape
{
    uint32_t std140Align = 4;
    uint32_t std140Size = 4;
    uint32_t d3dSize = 4;       // packed size, without trailing padding
    bool d3dStartsRow = false;  // structs, arrays and matrices start on a 16-byte register
};

// Declared ahead because MemberShape and CheckMembers call each other for nested structs.
std::optional<std::string> CheckMembers(const std::vector<ReflectedVariable>& members,
                                        const std::string& buffer, const std::string& prefix,
                                        uint32_t* std140End, uint32_t* d3dEnd);

std::string Where(const std::string& buffer, const std::string& path)
{
    return "cbuffer " + buffer + " member " + path + ": ";
}

// Sizes and alignment of one member (whole array) under std140 and under Direct3D's packing, after
// checking its inner layout.
std::optional<std::string> MemberShape(const ReflectedVariable& variable, const std::string& buffer,
                                       const std::string& path, Shape* shape)
{
    Shape element;
    if (variable.isStruct)
    {
        uint32_t std140End = 0;
        uint32_t d3dEnd = 0;
        if (auto error = CheckMembers(variable.members, buffer, path, &std140End, &d3dEnd))
        {
            return error;
        }
        // A struct holding one float3 ends at 12 in both schemes, but std140 pads its size to 16
        // while the Direct3D size stays 12. That difference is how a later member landing in the
        // tail is noticed.
        element.std140Align = 16;
        element.std140Size = RoundUp(std140End, 16);
        element.d3dSize = d3dEnd;
        element.d3dStartsRow = true;
    }
    else if (variable.rows > 1)
    {
        if (variable.matrixStride != 16)
        {
            return Where(buffer, path) + "matrix stride " + std::to_string(variable.matrixStride) +
                   " is not std140's 16";
        }
        // One 16-byte register per stored vector: rows when row_major, columns otherwise.
        const uint32_t vectors = variable.rowMajor ? variable.rows : variable.columns;
        const uint32_t components = variable.rowMajor ? variable.columns : variable.rows;
        element.std140Align = 16;
        element.std140Size = 16 * vectors;
        // The last vector is not padded: a row-major 4x3 matrix takes 16 * 3 + 12 = 60 bytes here
        // against 64 in std140.
        element.d3dSize = 16 * (vectors - 1) + 4 * components;
        element.d3dStartsRow = true;
    }
    else
    {
        // A three-component vector aligns to 16 but is 12 bytes long, so a following scalar may
        // sit at 12.
        element.std140Align = variable.columns == 1 ? 4 : (variable.columns == 2 ? 8 : 16);
        element.std140Size = variable.columns * 4;
        element.d3dSize = variable.columns * 4;
    }
    if (variable.elements == 0)
    {
        *shape = element;
        return std::nullopt;
    }
    // An array of arrays ("a[2][3]") holds its inner arrays one after another, each element on a register
    // of its own: the outermost stride spans an inner array's elements.
    const uint32_t elementStride = RoundUp(element.std140Size, 16);
    // For float a[2][3], elements is 6 and outerLength 2, so inner is 3 and the expected stride
    // 48. A zero outerLength skips the division, and the product test below then refuses the
    // array.
    const uint32_t inner = variable.outerLength > 0 ? variable.elements / variable.outerLength : 1;
    const uint32_t stride = elementStride * inner;
    if (variable.arrayStride != stride || variable.outerLength * inner != variable.elements)
    {
        return Where(buffer, path) + "array stride " + std::to_string(variable.arrayStride) +
               " is not std140's " + std::to_string(stride);
    }
    shape->std140Align = 16;
    shape->std140Size = elementStride * variable.elements;
    // Only the last element goes unpadded: six floats take 16 * 5 + 4 = 84 bytes, against 96 in
    // std140. The early return above keeps elements - 1 from wrapping.
    shape->d3dSize = RoundUp(element.d3dSize, 16) * (variable.elements - 1) + element.d3dSize;
    shape->d3dStartsRow = true;
    return std::nullopt;
}

std::optional<std::string> CheckMembers(const std::vector<ReflectedVariable>& members,
                                        const std::string& buffer, const std::string& prefix,
                                        uint32_t* std140End, uint32_t* d3dEnd)
{
    // Both cursors start at zero for a nested struct too, since its members' offsets count from
    // its own start. The end values are written only when every member passes.
    uint32_t std140Cursor = 0;
    uint32_t d3dCursor = 0;
    for (const ReflectedVariable& member : members)
    {
        const std::string path = prefix.empty() ? member.name : prefix + "." + member.name;
        Shape shape;
        if (auto error = MemberShape(member, buffer, path, &shape))
        {
            return error;
        }
        const uint32_t std140Offset = RoundUp(std140Cursor, shape.std140Align);
        // Direct3D packs into the current 16-byte register unless the member would cross it.
        uint32_t d3dOffset = d3dCursor;
        // A float3 at cursor 8 would reach 20, so it moves to 16; a float at 12 ends exactly at 16
        // and stays.
        if (shape.d3dStartsRow || d3dOffset % 16 + shape.d3dSize > 16)
        {
            d3dOffset = RoundUp(d3dOffset, 16);
        }
        if (member.offset != std140Offset)
        {
            return Where(buffer, path) + "offset " + std::to_string(member.offset) +
                   " in HLSL packing, std140 places it at " + std::to_string(std140Offset);
        }
        // The reflected offset can agree with std140 while Direct3D's rule would still place the
        // member earlier, so the two computed offsets are compared as well.
        if (d3dOffset != std140Offset)
        {
            return Where(buffer, path) + "Direct3D packs it at " + std::to_string(d3dOffset) +
                   ", std140 at " + std::to_string(std140Offset) +
                   " (it follows the tail of an array, struct or matrix)";
        }
        std140Cursor = std140Offset + shape.std140Size;
        d3dCursor = d3dOffset + shape.d3dSize;
    }
    *std140End = std140Cursor;
    *d3dEnd = d3dCursor;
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
    uint32_t std140End = 0;
    uint32_t d3dEnd = 0;
    return CheckMembers(buffer.variables, buffer.name, "", &std140End, &d3dEnd);
}

// Requires the running sum of leaf sizes to equal the compiler's offsets: a float3 followed by a
// float4 fails, with 12 against 16. Leaf sizes ignore array lengths, so a buffer with arrays never
// reaches the comparison: MaterialBuffer is refused, others are accepted unchecked.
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
