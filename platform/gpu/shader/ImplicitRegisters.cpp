/*
 * Replaces the binding marks in a SPIR-V module with registers. A scan of the module first enters
 * the explicit registers of reached variables in a slot table; the marked variables then draw from
 * that table in mark order, each taking its run before the next one looks. The explicit ones must
 * all be entered before the first draw, or an implicit resource could land on a register declared
 * further on. Last, the chosen numbers are written over the marks in the binding decorations.
 */
#include "platform/gpu/shader/ImplicitRegisters.h"

#include <spirv_cross/spirv.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/gpu/shader/ResourceSlots.h"
#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/SpirvModuleScan.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr uint32_t ClassCount = 5;  // ResourceSlots::Class, None among them

// Which slots of each class are taken.
class SlotTable
{
public:
    // Takes the slots from first up to, not including, end. Clipping end to the class's slot count
    // bounds the table's size, however large a binding or array is.
    void Take(ResourceSlots::Class slotClass, uint64_t first, uint64_t end)
    {
        std::vector<bool>& taken = taken_[static_cast<size_t>(slotClass)];
        end = std::min(end, ResourceSlots::SlotCount(slotClass));
        if (taken.size() < end)
        {
            taken.resize(end, false);
        }
        for (uint64_t slot = first; slot < end; ++slot)
        {
            taken[slot] = true;
        }
    }

    // The lowest free run of `count` slots from `from` on within the class's slots; past them, the first
    // slot after every taken one, which the limit check refuses.
    uint64_t Free(ResourceSlots::Class slotClass, uint64_t from, uint64_t count) const
    {
        const std::vector<bool>& taken = taken_[static_cast<size_t>(slotClass)];
        const uint64_t slots = ResourceSlots::SlotCount(slotClass);
        // Testing count against slots first keeps the sum from overflowing for a huge array. With
        // slots 0, 1 and 3 taken, a count of 1 gives 2 and a count of 2 gives 4.
        for (uint64_t first = from; count <= slots && first + count <= slots; ++first)
        {
            bool free = true;
            for (uint64_t slot = first; slot < first + count && free; ++slot)
            {
                // The table grows only as far as slots were taken, so a slot past its end is free.
                free = slot >= taken.size() || !taken[slot];
            }
            if (free)
            {
                return first;
            }
        }
        // A run starting here always passes the class's last slot: had it fitted, the loop would
        // have found it, as nothing is taken from here on.
        return std::max<uint64_t>(from, taken.size());
    }

private:
    std::vector<bool> taken_[ClassCount];
};

}  // namespace

void ImplicitRegisters::Assign(std::vector<uint32_t>* spirv)
{
    SpirvModuleScan scan;
    if (!scan.Read(*spirv))
    {
        return;
    }
    const ResourceSlots slots(scan);
    const std::unordered_set<uint32_t> used = scan.UsedGlobals();
    struct Marked
    {
        uint32_t mark = 0;
        const SpirvVariable* variable = nullptr;
    };
    std::vector<Marked> marked;
    SlotTable table;
    for (const SpirvVariable& variable : scan.Variables())
    {
        const std::optional<uint32_t> binding = scan.Binding(variable.id);
        if (!binding || variable.function != 0)
        {
            continue;
        }
        if (*binding >= ImplicitMark)
        {
            marked.push_back({*binding, &variable});
            continue;
        }
        const char* kind = "";
        const ResourceSlots::Class slotClass = slots.ClassOf(variable, &kind);
        // An explicit register that the code does not reach blocks nothing: an implicit resource
        // may be given the same slot.
        if (used.contains(variable.id) && slotClass != ResourceSlots::Class::None)
        {
            table.Take(slotClass, *binding, SaturatingAdd(*binding, slots.Elements(variable)));
        }
    }
    // Sorting gives declaration order and also puts equal marks side by side, which the grouping
    // below relies on.
    std::sort(marked.begin(), marked.end(), [](const Marked& a, const Marked& b) { return a.mark < b.mark; });

    // Variables of one mark are one declaration (a texture read with and without a comparison sampler):
    // one register, taken when any of them is reached.
    const uint64_t targets = slots.RenderTargets();
    std::unordered_map<uint32_t, uint32_t> registers;  // variable -> register
    for (size_t i = 0; i < marked.size();)
    {
        size_t end = i + 1;
        bool reached = used.contains(marked[i].variable->id);
        for (; end < marked.size() && marked[end].mark == marked[i].mark; ++end)
        {
            reached = reached || used.contains(marked[end].variable->id);
        }
        // The group's first variable stands for all of it, so variables sharing a mark must agree
        // in class and element count.
        const SpirvVariable& variable = *marked[i].variable;
        const char* kind = "";
        const ResourceSlots::Class slotClass = slots.ClassOf(variable, &kind);
        uint64_t first = 0;
        if (reached && slotClass != ResourceSlots::Class::None)
        {
            // With two render targets and no views taken, the first unordered-access view gets
            // register 2.
            const uint64_t from = slotClass == ResourceSlots::Class::UnorderedAccessView ? targets : 0;
            const uint64_t count = slots.Elements(variable);
            first = table.Free(slotClass, from, count);
            table.Take(slotClass, first, SaturatingAdd(first, count));
        }
        // Unreached groups are entered too, with 0, since their marks must also be replaced. This
        // loop moves i on to the next group.
        for (; i < end; ++i)
        {
            // The cap of 0xFFFF keeps a register below the range of marks and within 32 bits.
            registers[marked[i].variable->id] =
                static_cast<uint32_t>(std::min<uint64_t>(first, ImplicitMark - 1));
        }
    }

    std::vector<uint32_t>& words = *spirv;
    // A SPIR-V module starts with five header words; each instruction's first word then holds its
    // length in words in the upper half and its opcode in the lower. A length of zero would never
    // advance, so it ends the walk.
    for (size_t pos = 5; pos < words.size() && (words[pos] >> 16) != 0; pos += words[pos] >> 16)
    {
        // The words of a binding decoration are opcode, target id, decoration and number. Only the
        // number is overwritten, so no instruction moves.
        if ((words[pos] & 0xFFFF) == SpvOpDecorate && (words[pos] >> 16) >= 4 && pos + 3 < words.size() &&
            words[pos + 2] == SpvDecorationBinding)
        {
            const auto found = registers.find(words[pos + 1]);
            // Variables with explicit registers are not in the map and keep their binding.
            if (found != registers.end())
            {
                words[pos + 3] = found->second;
            }
        }
    }
}

}  // namespace Kiv::GpuShader
