/*
 * Finds a key's slot by linear probing over a power-of-two table. A slot counts as used only while
 * its generation equals the table's, which lets Clear empty the table by raising one number.
 */
#include "engine/render/RenderBatchIndex.h"

namespace
{
// Keys are often addresses or small numbers: mixed so that they spread over the table.
std::uint64_t Mix(std::uint64_t key)
{
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return key;
}
}  // namespace

// Ends at the key's slot or the first free one. It needs a non-empty table with a free slot, or
// the probe would not stop.
std::size_t RenderBatchIndex::SlotOf(std::uint64_t key) const
{
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(Mix(key)) & mask;
    while (slots[at].generation == generation && slots[at].key != key)
    {
        at = (at + 1) & mask;
    }
    return at;
}

const std::size_t* RenderBatchIndex::Find(std::uint64_t key) const
{
    if (size == 0)
    {
        return nullptr;
    }
    const Slot& slot = slots[SlotOf(key)];
    return slot.generation == generation ? &slot.index : nullptr;
}

void RenderBatchIndex::Insert(std::uint64_t key, std::size_t index)
{
    // Keeps the table at most half full: with 64 slots, the 33rd key makes 66 > 64 and doubles it
    // first.
    if ((size + 1) * 2 > slots.size())
    {
        Grow();
    }
    Slot& slot = slots[SlotOf(key)];
    if (slot.generation == generation)
    {
        return;
    }
    slot = {key, index, generation};
    ++size;
}

void RenderBatchIndex::Clear()
{
    size = 0;
    if (++generation == 0)
    {
        // After four billion frames the old marks could look current again: start afresh.
        for (Slot& slot : slots)
        {
            slot.generation = 0;
        }
        generation = 1;
    }
}

void RenderBatchIndex::Grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::uint32_t current = generation;
    size = 0;
    for (const Slot& slot : old)
    {
        if (slot.generation == current)
        {
            // Slots are placed anew because the larger mask changes where keys belong.
            Slot& target = slots[SlotOf(slot.key)];
            target = slot;
            ++size;
        }
    }
}
