#pragma once
// The slots of one shader stage the resources a shader reads take, as Direct3D 11 binds them: constant
// buffers b0-b13 (a push-constant block among them: Direct3D knows it only as a cbuffer), shader resources
// t0-t127 (textures, typed buffers, tbuffers and read-only structured and byte-address buffers), samplers
// s0-s15, unordered-access views u0-u7 (RW textures and typed buffers, structured and byte-address buffers
// the shader writes; the counter the front end gives an append, consume or counted buffer a buffer of its
// own for lives in the buffer's view and takes no slot). An array takes one slot per element from its
// register on, and every resource a slot of its own. Only what the entry point's code reaches takes a
// slot: Direct3D's compiler binds nothing else, and the GL layer declares nothing else. A resource
// declared without a register has been given the slot Direct3D's compiler gives it (ImplicitRegisters.h).
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/shader/SpirvModuleScan.h"

namespace Kiv::GpuShader
{

class ResourceSlots
{
public:
    enum class Class
    {
        None,
        ConstantBuffer,
        ShaderResource,
        Sampler,
        UnorderedAccessView,
    };

    explicit ResourceSlots(const SpirvModuleScan& scan) : scan_(scan) {}

    // Null when every class of slot suffices and no slot is taken twice; otherwise the refusal naming the
    // resource that passes the last slot or takes the last one too many, and the stage's slots; a pixel
    // shader's unordered-access view in a slot of its render targets; or two resources in one slot (as
    // Direct3D's compiler refuses overlapping registers), naming both and the slot.
    std::optional<std::string> Check() const;

    // What the variable is bound as, and the kind of resource as HLSL names it ("texture").
    Class ClassOf(const SpirvVariable& variable, const char** kind) const;
    // The slots a class has in a shader stage.
    static uint64_t SlotCount(Class slotClass);
    // The slots the variable takes from its register on: one per element of its arrays.
    uint64_t Elements(const SpirvVariable& variable) const;
    // The render targets a pixel shader writes (its highest output location, plus one); 0 for another
    // stage. Its unordered-access views share the output slots and come after them.
    uint64_t RenderTargets() const;

    // A tbuffer: a buffer the shader only reads, of members of fixed size.
    static bool IsTextureBuffer(const SpirvModuleScan& scan, const SpirvVariable& variable);

private:
    struct Held;
    std::optional<std::string> Overlap(const std::vector<Held>& held) const;

    const SpirvModuleScan& scan_;
};

}  // namespace Kiv::GpuShader
