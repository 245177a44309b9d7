/*
 * Turns a compiled shader's SPIR-V into an HlslReflection through one SPIRV-Cross session. Reflect
 * clears the output, settles the shader stage, then gathers constant buffers, textures and
 * samplers in turn and sorts each list by binding. ReflectMembers walks a buffer's struct type and
 * calls itself for nested structs, so the result is a tree of variables. A resource type that
 * cannot be read sends Reflect out through Unreadable, which empties the output again.
 */
#include "platform/gpu/shader/ShaderReflector.h"

#include <algorithm>

#include "platform/gpu/shader/SpirvCrossSession.h"
#include "platform/gpu/shader/SpirvTypes.h"

namespace Kiv::GpuShader
{
namespace
{

// The HLSL front end keeps HLSL rows as SPIR-V matrix columns (and marks the layout the other way
// round), so an HLSL floatRxC is a SPIR-V matrix of R columns of C-component vectors.
void HlslShape(spvc_type type, uint32_t* rows, uint32_t* columns)
{
    // A float3x4 arrives as 3 columns of 4-component vectors and gives rows 3, columns 4. A float3
    // is one column of 3 and gives 1 and 3; a scalar gives 1 and 1.
    const uint32_t spvColumns = spvc_type_get_columns(type);
    const uint32_t vecSize = spvc_type_get_vector_size(type);
    *rows = spvColumns > 1 ? spvColumns : 1;
    *columns = vecSize;
}

// False when a type of the buffer cannot be read (the handle of an id that names no type is null).
bool ReflectMembers(spvc_compiler compiler, spvc_type_id structId, std::vector<ReflectedVariable>* out)
{
    const spvc_type structType = spvc_compiler_get_type_handle(compiler, structId);
    if (structType == nullptr)
    {
        return false;
    }
    const unsigned count = spvc_type_get_num_member_types(structType);
    for (unsigned i = 0; i < count; ++i)
    {
        ReflectedVariable variable;
        const spvc_type_id memberId = spvc_type_get_member_type(structType, i);
        const spvc_type member = spvc_compiler_get_type_handle(compiler, memberId);
        if (member == nullptr)
        {
            // Members already appended stay in out on failure; Reflect drops the buffer that holds
            // them.
            return false;
        }
        const char* name = spvc_compiler_get_member_name(compiler, structId, i);
        variable.name = name ? name : "";
        // The offset counts from the start of the struct that directly holds the member, so inside
        // a nested struct it starts from 0 again.
        unsigned offset = 0;
        spvc_compiler_type_struct_member_offset(compiler, structType, i, &offset);
        variable.offset = offset;
        size_t size = 0;
        spvc_compiler_get_declared_struct_member_size(compiler, structType, i, &size);
        variable.size = static_cast<uint32_t>(size);
        const unsigned dims = spvc_type_get_num_array_dimensions(member);
        if (dims > 0)
        {
            // For float4 a[2][3] the dimensions come as 3 then 2: elements becomes 6 and
            // outerLength 2. The stride below belongs to the outer dimension, so with 16-byte
            // elements it is 48, the step from a[0] to a[1].
            uint32_t elements = 1;
            for (unsigned d = 0; d < dims; ++d)
            {
                elements *= spvc_type_get_array_dimension(member, d);
            }
            variable.elements = elements;
            // SPIRV-Cross lists the dimensions innermost first.
            variable.outerLength = spvc_type_get_array_dimension(member, dims - 1);
            unsigned stride = 0;
            spvc_compiler_type_struct_member_array_stride(compiler, structType, i, &stride);
            variable.arrayStride = stride;
        }
        const spvc_basetype base = spvc_type_get_basetype(member);
        if (base == SPVC_BASETYPE_STRUCT)
        {
            // The member's own type may be an array; the base type id names the struct beneath it,
            // which is where the name and the members are found.
            const spvc_type_id inner = spvc_type_get_base_type_id(member);
            const char* typeName = spvc_compiler_get_name(compiler, inner);
            variable.isStruct = true;
            variable.typeName = typeName ? typeName : "";
            variable.rows = 1;
            variable.columns = 1;
            if (!ReflectMembers(compiler, inner, &variable.members))
            {
                return false;
            }
        }
        else
        {
            // The shape has to be known before the type name is built, since D3DTypeName takes the
            // rows and columns in HLSL's order.
            HlslShape(member, &variable.rows, &variable.columns);
            if (spvc_type_get_columns(member) > 1)
            {
                // Stride and layout are set for matrices only; scalars and vectors keep the
                // defaults. A member that carries the RowMajor decoration here is column_major in
                // HLSL, so it ends with rowMajor false.
                unsigned stride = 0;
                spvc_compiler_type_struct_member_matrix_stride(compiler, structType, i, &stride);
                variable.matrixStride = stride;
                // The front end swaps the sense of the layout along with rows and columns.
                variable.rowMajor =
                    !spvc_compiler_has_member_decoration(compiler, structId, i, SpvDecorationRowMajor);
            }
            variable.typeName = D3DTypeName(base, variable.rows, variable.columns);
        }
        out->push_back(std::move(variable));
    }
    return true;
}

// Empties whatever Reflect has gathered, so a failure halfway hands back no partial lists. The
// result is false in every case, which lets Reflect return the call directly. A null error is
// allowed.
bool Unreadable(HlslReflection* out, std::string* error)
{
    *out = HlslReflection{};
    if (error)
    {
        *error = "a resource of the shader has a type that cannot be read";
    }
    return false;
}

}  // namespace

bool ShaderReflector::Reflect(const CompiledShader& shader, HlslReflection* out, std::string* error,
                              bool includeUnused)
{
    *out = HlslReflection{};
    // No output language is needed, as nothing is translated here. The flag is the reverse of
    // includeUnused: true limits the lists to resources the shader uses.
    SpirvCrossSession session(shader.spirv, SPVC_BACKEND_NONE, !includeUnused);
    if (!session.Ok() || session.Resources() == nullptr)
    {
        if (error)
        {
            *error = session.Error();
        }
        return false;
    }
    spvc_compiler compiler = session.Compiler();
    // The stage is settled before any resource is read, so an unsupported entry point fails with
    // its own message and empty lists.
    if (!StageFromExecutionModel(spvc_compiler_get_execution_model(compiler), &out->kind))
    {
        if (error)
        {
            *error =
                "the shader's entry point is not a vertex, pixel, geometry, hull, domain or compute shader";
        }
        return false;
    }
    // Counted from the SPIR-V itself rather than through the session, so includeUnused has no
    // effect on it.
    out->instructionCount = CountInstructions(shader.spirv);

    for (const spvc_reflected_resource& resource : session.List(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER))
    {
        ReflectedConstantBuffer buffer;
        // The block type's name comes first, and the resource's name serves when that is null or
        // empty. The choice matters beyond display: FindDefault below looks up initial values by
        // this name.
        const char* name = spvc_compiler_get_name(compiler, resource.base_type_id);
        buffer.name = name && *name ? name : resource.name;
        buffer.bindPoint = spvc_compiler_get_decoration(compiler, resource.id, SpvDecorationBinding);
        size_t size = 0;
        const spvc_type type = spvc_compiler_get_type_handle(compiler, resource.base_type_id);
        if (type == nullptr || !ReflectMembers(compiler, resource.base_type_id, &buffer.variables))
        {
            return Unreadable(out, error);
        }
        spvc_compiler_get_declared_struct_size(compiler, type, &size);
        // Rounded up to whole 16-byte registers: 20 bytes give (20 + 15) / 16 * 16 = 32, while 64
        // stay 64 and 0 stays 0.
        buffer.size = static_cast<uint32_t>((size + 15) / 16 * 16);
        for (ReflectedVariable& variable : buffer.variables)
        {
            // Only the buffer's direct variables are looked up, by buffer and variable name;
            // members of a nested struct get no default of their own.
            if (const CbufferDefault* value = shader.FindDefault(buffer.name, variable.name))
            {
                variable.defaultValue = value->bytes;
            }
        }
        out->constantBuffers.push_back(std::move(buffer));
    }
    for (const spvc_reflected_resource& resource : session.List(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE))
    {
        ReflectedTexture texture;
        texture.name = resource.name;
        texture.bindPoint = spvc_compiler_get_decoration(compiler, resource.id, SpvDecorationBinding);
        const spvc_type type = spvc_compiler_get_type_handle(compiler, resource.type_id);
        if (type == nullptr)
        {
            // This drops the constant buffers gathered above as well.
            return Unreadable(out, error);
        }
        // The dimension code is derived from the view dimension, so that one is set first.
        texture.viewDimension = ImageViewDimension(type);
        texture.dimension = ImageDimensionCode(texture.viewDimension);
        out->textures.push_back(std::move(texture));
    }
    // A sampler needs only its name and binding, so no type is read and this loop cannot fail.
    for (const spvc_reflected_resource& resource : session.List(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS))
    {
        ReflectedSampler sampler;
        sampler.name = resource.name;
        sampler.bindPoint = spvc_compiler_get_decoration(compiler, resource.id, SpvDecorationBinding);
        out->samplers.push_back(std::move(sampler));
    }
    // Buffers by register, which is also their order in the shared include.
    std::stable_sort(out->constantBuffers.begin(), out->constantBuffers.end(),
                     [](const auto& a, const auto& b) { return a.bindPoint < b.bindPoint; });
    // The sort is stable, so resources that share a binding keep the order in which the session
    // listed them.
    std::stable_sort(out->textures.begin(), out->textures.end(),
                     [](const auto& a, const auto& b) { return a.bindPoint < b.bindPoint; });
    std::stable_sort(out->samplers.begin(), out->samplers.end(),
                     [](const auto& a, const auto& b) { return a.bindPoint < b.bindPoint; });
    return true;
}

}  // namespace Kiv::GpuShader
