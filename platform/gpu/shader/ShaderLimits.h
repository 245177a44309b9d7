#pragma once
// What a Direct3D 11 device cannot run, checked on a compiled shader's SPIR-V: the compiler refuses such a
// shader, and so does every reader of a container, before a driver is handed code it would choke on (a
// driver given a constant buffer or a temporary array of millions of registers spends minutes and
// gigabytes on it, or fails only when a pipeline is made).
//
// Buffers are measured from the types alone, as the GL layer lays them out (std140, which the shader tool
// requires to match Direct3D's packing), so a container whose decorations claim a smaller layout is
// measured as the driver would allocate it. Resource slots are those of the resources the entry point's
// code reaches, as Direct3D's compiler binds only those; two of them in one slot are refused as that
// compiler refuses overlapping registers. Code holding structured buffers in an array or a struct, which
// the front end cannot compile whole (BufferNesting.h), is refused too. Counts are 64-bit and saturate;
// nothing wraps.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu/shader/ConstantTable.h"

namespace Kiv::GpuShader
{

class ShaderLimits
{
public:
    // The device's documented limits (d3d11.h).
    // 16-byte constants one constant buffer holds (64 KiB): D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT. A
    // tbuffer is packed as a constant buffer is and holds as many.
    static constexpr uint64_t ConstantBufferRegisters = 4096;
    // 16-byte registers the temporaries of one shader hold together, indexable arrays among them:
    // D3D11_COMMONSHADER_TEMP_REGISTER_COUNT. Each element of an array takes at least one, a float4x4 four.
    static constexpr uint64_t TemporaryArrayRegisters = 4096;
    // 16-byte registers of the shader's immediate constant buffer, which holds the static const tables it
    // reads at a variable index: D3D11_COMMONSHADER_IMMEDIATE_CONSTANT_BUFFER_REGISTER_COUNT.
    static constexpr uint64_t ImmediateConstantRegisters = 4096;
    // Bytes of groupshared memory a thread group shares: D3D11_CS_TGSM_REGISTER_COUNT, 8192 32-bit
    // registers (32 KiB).
    static constexpr uint64_t GroupSharedBytes = 8192 * 4;
    // Slots of one shader stage: constant buffers b0-b13 (D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT),
    // shader resources t0-t127 (D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT), samplers s0-s15
    // (D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT), unordered-access views u0-u7 (D3D11_PS_CS_UAV_REGISTER_COUNT).
    static constexpr uint64_t ConstantBufferSlots = 14;
    static constexpr uint64_t ShaderResourceSlots = 128;
    static constexpr uint64_t SamplerSlots = 16;
    static constexpr uint64_t UnorderedAccessSlots = 8;
    // 4-component registers of a pixel shader's inputs: D3D11_PS_INPUT_REGISTER_COUNT.
    static constexpr uint64_t PixelInputRegisters = 32;

    // Null when the module stays within every limit. Otherwise the refusal, naming what passes one and the
    // limit: the constant buffer, push-constant block or tbuffer and its member ("cbuffer B member a: ..."),
    // the groupshared variable, the resource beyond its slots ("texture t: ..."), two resources in one slot
    // or a pixel shader's unordered-access view among its render targets (ResourceSlots.h), the structured
    // buffer in an array or a struct ("buffer B: ..."), the pixel shader's input
    // that takes its inputs past their registers ("input t: ..."), the array that takes the temporaries
    // past theirs ("array a: ...") or the table that takes the immediate constant buffer past its own
    // ("table T: ..."). tables name the source's static const tables, which the code keeps unnamed; a
    // table without a name is known by its id ("table %81").
    static std::optional<std::string> Check(const std::vector<uint32_t>& spirv,
                                            std::span<const ConstantTable> tables = {});
};

}  // namespace Kiv::GpuShader
