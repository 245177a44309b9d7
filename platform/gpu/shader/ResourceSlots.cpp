#include "platform/gpu/shader/ResourceSlots.h"

#include <spirv_cross/spirv.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/ShaderLimits.h"
#include "platform/gpu/shader/SlotClass.h"

namespace Kiv::GpuShader
{
namespace
{

using SlotClasses::ConstantBuffers;
using SlotClasses::Samplers;
using SlotClasses::ShaderResources;
using SlotClasses::UnorderedAccessViews;
constexpr const SlotClass* Classes[] = {&ConstantBuffers, &ShaderResources, &Samplers, &UnorderedAccessViews};

// A variable's arrays, outermost first, and the type they hold.
uint64_t ArrayElements(const SpirvModuleScan& scan, uint32_t* type)
{
    uint64_t elements = 1;
    for (int depth = 0; depth < 64 && scan.Type(*type).kind == SpirvType::Kind::Array; ++depth)
    {
        elements = SaturatingMul(elements, scan.Type(*type).length);
        *type = scan.Type(*type).elementType;
    }
    return elements;
}

// "slot t1", or "slots t0 to t1" for an array.
std::string Slots(const SlotClass& slots, uint64_t first, uint64_t end)
{
    return end - first == 1 ? "slot " + slots.Slot(first)
                            : "slots " + slots.Slot(first) + " to " + slots.Slot(end - 1);
}

}  // namespace

bool ResourceSlots::IsTextureBuffer(const SpirvModuleScan& scan, const SpirvVariable& variable)
{
    uint32_t block = variable.type;
    ArrayElements(scan, &block);
    const bool storageBuffer =
        (variable.storage == SpvStorageClassUniform && scan.HasDecoration(block, SpvDecorationBufferBlock)) ||
        (variable.storage == SpvStorageClassStorageBuffer && scan.HasDecoration(block, SpvDecorationBlock));
    if (!storageBuffer)
    {
        return false;
    }
    const std::vector<uint32_t>& members = scan.Type(block).members;
    for (uint32_t i = 0; i < members.size(); ++i)
    {
        if (!scan.MemberNonWritable(block, i) || scan.Type(members[i]).kind == SpirvType::Kind::RuntimeArray)
        {
            return false;
        }
    }
    return !members.empty();
}

ResourceSlots::Class ResourceSlots::ClassOf(const SpirvVariable& variable, const char** kind) const
{
    uint32_t type = variable.type;
    ArrayElements(scan_, &type);
    const SpirvType& resource = scan_.Type(type);
    if (variable.storage == SpvStorageClassUniformConstant)
    {
        if (resource.kind == SpirvType::Kind::Sampler)
        {
            *kind = "sampler";
            return Class::Sampler;
        }
        if (resource.kind == SpirvType::Kind::Image || resource.kind == SpirvType::Kind::SampledImage)
        {
            // A storage image (Sampled 2) is an unordered-access view: an RW texture or typed buffer.
            if (resource.imageSampled == 2)
            {
                *kind = resource.imageDim == SpvDimBuffer ? "buffer" : "texture";
                return Class::UnorderedAccessView;
            }
            *kind = "texture";
            return Class::ShaderResource;
        }
        return Class::None;
    }
    if ((variable.storage == SpvStorageClassUniform || variable.storage == SpvStorageClassPushConstant) &&
        scan_.HasDecoration(type, SpvDecorationBlock))
    {
        *kind = "cbuffer";
        return Class::ConstantBuffer;
    }
    if ((variable.storage != SpvStorageClassUniform && variable.storage != SpvStorageClassStorageBuffer) ||
        scan_.IsCounterBuffer(variable.id))
    {
        return Class::None;
    }
    if (IsTextureBuffer(scan_, variable))
    {
        *kind = "tbuffer";
        return Class::ShaderResource;
    }
    // A structured or byte-address buffer the shader only reads is a shader resource; one it writes is an
    // unordered-access view.
    const std::vector<uint32_t>& members = resource.members;
    if (members.empty())
    {
        return Class::None;
    }
    *kind = "buffer";
    for (uint32_t i = 0; i < members.size(); ++i)
    {
        if (!scan_.MemberNonWritable(type, i))
        {
            return Class::UnorderedAccessView;
        }
    }
    return Class::ShaderResource;
}

struct ResourceSlots::Held
{
    Class slotClass = Class::None;
    std::string what;      // "texture tx"
    std::string identity;  // two variables of one declaration share it
    uint64_t first = 0;
    uint64_t end = 0;
};

uint64_t ResourceSlots::SlotCount(Class slotClass)
{
    return slotClass == Class::None ? 0 : Classes[static_cast<int>(slotClass) - 1]->slots;
}

uint64_t ResourceSlots::Elements(const SpirvVariable& variable) const
{
    uint32_t type = variable.type;
    return ArrayElements(scan_, &type);
}

uint64_t ResourceSlots::RenderTargets() const
{
    if (scan_.ExecutionModel() != SpvExecutionModelFragment)
    {
        return 0;
    }
    uint64_t targets = 0;
    for (const SpirvVariable& variable : scan_.Variables())
    {
        const std::optional<uint32_t> location = scan_.Location(variable.id);
        if (variable.storage == SpvStorageClassOutput && location)
        {
            targets = std::max(targets, SaturatingAdd(*location, Elements(variable)));
        }
    }
    return targets;
}

std::optional<std::string> ResourceSlots::Check() const
{
    const std::unordered_set<uint32_t> used = scan_.UsedGlobals();
    uint64_t taken[std::size(Classes)] = {};
    std::vector<Held> held;
    // A texture read both with a comparison sampler and without is two variables of one name: one
    // declaration, counted once.
    std::unordered_set<std::string> counted;
    for (const SpirvVariable& variable : scan_.Variables())
    {
        const char* kind = "";
        const Class slotClass =
            variable.function == 0 && used.contains(variable.id) ? ClassOf(variable, &kind) : Class::None;
        if (slotClass == Class::None)
        {
            continue;
        }
        const SlotClass& slots = *Classes[static_cast<int>(slotClass) - 1];
        uint32_t element = variable.type;
        const uint64_t elements = ArrayElements(scan_, &element);
        // A buffer is known by its block's name, as reflection names it.
        const std::string name = slotClass == Class::ConstantBuffer || std::string_view(kind) == "tbuffer"
                                     ? scan_.NameOf(element)
                                     : scan_.NameOf(variable.id);
        const std::optional<uint32_t> binding = scan_.Binding(variable.id);
        const uint64_t first = binding.value_or(0);
        const uint64_t end = SaturatingAdd(first, elements);
        if (end > slots.slots)
        {
            const std::string what =
                elements == 1
                    ? "it takes slot " + slots.Slot(first)
                    : "its " + WholeCountText(elements, 1) + " elements take slots " + slots.Slot(first) +
                          " to " + (end == SaturatedCount ? std::string("beyond") : slots.Slot(end - 1));
            return std::string(kind) + " " + name + ": " + what + "; " + slots.Stage();
        }
        const std::string identity = std::string(kind) + " " + name + "/" + scan_.NameOf(variable.id);
        uint64_t& count = taken[static_cast<int>(slotClass) - 1];
        count = counted.insert(identity).second ? SaturatingAdd(count, elements) : count;
        if (count > slots.slots)
        {
            return std::string(kind) + " " + name + ": the shader's " + slots.plural + " take " +
                   WholeCountText(count, 1) + " slots; " + slots.Stage();
        }
        // A push-constant block has no register: the GL layer holds it apart from the uniform blocks.
        if (binding)
        {
            held.push_back({slotClass, std::string(kind) + " " + name, identity, first, end});
        }
    }
    const uint64_t targets = RenderTargets();
    for (const Held& resource : held)
    {
        if (resource.slotClass == Class::UnorderedAccessView && resource.first < targets)
        {
            const std::string plural = targets == 1 ? " render target" : " render targets";
            return resource.what + ": it takes " + Slots(UnorderedAccessViews, resource.first, resource.end) +
                   ", among the pixel shader's " + std::to_string(targets) + plural +
                   "; a pixel shader's unordered-access views share the output slots and start after its "
                   "render targets, at " +
                   UnorderedAccessViews.Slot(targets);
        }
    }
    return Overlap(held);
}

std::optional<std::string> ResourceSlots::Overlap(const std::vector<Held>& held) const
{
    // Within the stage's slots by now: a table of who holds each.
    constexpr size_t MostSlots = ShaderLimits::ShaderResourceSlots;
    std::vector<int> holder(std::size(Classes) * MostSlots, -1);
    for (size_t i = 0; i < held.size(); ++i)
    {
        const Held& resource = held[i];
        const SlotClass& slots = *Classes[static_cast<int>(resource.slotClass) - 1];
        for (uint64_t slot = resource.first; slot < resource.end && slot < MostSlots; ++slot)
        {
            int& holding = holder[(static_cast<size_t>(resource.slotClass) - 1) * MostSlots + slot];
            if (holding >= 0 && held[static_cast<size_t>(holding)].identity != resource.identity)
            {
                const Held& other = held[static_cast<size_t>(holding)];
                return resource.what + " (" + Slots(slots, resource.first, resource.end) + ") and " +
                       other.what + " (" + Slots(slots, other.first, other.end) + ") both take slot " +
                       slots.Slot(slot) + "; a slot holds one resource";
            }
            holding = static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace Kiv::GpuShader
