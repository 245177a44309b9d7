#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Batch keys of a frame's queue -> the index of the item that draws them. An open-addressing table that
// keeps its storage from frame to frame: Clear is constant time and inserting allocates only when the
// table grows beyond any earlier frame.
class RenderBatchIndex
{
public:
    // The index entered under the key, or null.
    const std::size_t* Find(std::uint64_t key) const;
    // Enters the key unless it is present (a present key keeps its index).
    void Insert(std::uint64_t key, std::size_t index);
    void Clear();
    std::size_t Size() const { return size; }

private:
    struct Slot
    {
        std::uint64_t key = 0;
        std::size_t index = 0;
        std::uint32_t generation = 0;  // in use when equal to the table's generation
    };

    std::size_t SlotOf(std::uint64_t key) const;
    void Grow();

    std::vector<Slot> slots;
    std::size_t size = 0;
    std::uint32_t generation = 1;
};
