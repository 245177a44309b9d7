#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/ImportedVertex.h"

namespace ModelImporter
{
// Welds identical vertices: a vertex offered gets the index of the stored vertex identical to it, or is
// stored as a new one. Identical means every value equal bit for bit, except that the fourth position
// component is not looked at and a float zero equals the zero of the other sign (the rule of
// ModelImporter::VertexHash). A hash only says where to look: candidates are compared value by value, so
// two different vertices are never merged, whatever their hashes.
class VertexWelder
{
public:
    // A hash of the values welding compares: identical vertices must hash alike. Null: the welder's own.
    using HashFunction = std::uint64_t (*)(const ImportedVertex&);

    // New vertices are appended to `stored`, which must start empty and outlive the welder.
    explicit VertexWelder(std::vector<ImportedVertex>& stored, HashFunction hash = nullptr);

    // Makes room for this many stored vertices in all, so that the table need not grow while they come.
    void Reserve(std::size_t vertices);

    // The index of the stored vertex identical to `vertex`, which is stored first when there is none
    // (`added` tells).
    std::uint32_t Weld(const ImportedVertex& vertex, bool& added);

    // Welds `count` (at most BatchSize) vertices in order, as Weld on each in turn would. Their look-ups
    // are started together, so that those that reach memory outside the cache wait for it side by side.
    static constexpr std::size_t BatchSize = 32;
    void Weld(const ImportedVertex* vertices, std::size_t count, std::uint32_t* indices, bool* added);

    static bool Identical(const ImportedVertex& a, const ImportedVertex& b);

    // The values welding compares, as words: the fourth position component cleared, zeros made positive,
    // padded with zeros to a whole number of 16-byte blocks.
    static constexpr std::size_t WordCount = 48;

private:
    struct Words
    {
        alignas(16) std::uint32_t words[WordCount];
    };
    static void Compared(const ImportedVertex& vertex, Words& words);
    static std::uint64_t Hash(const Words& words);
    // The upper half of the vertex's hash, which the table keeps.
    std::uint32_t Tag(const ImportedVertex& vertex, const Words& words) const;
    // Looks the vertex up, and stores it when it is new.
    std::uint32_t Place(const ImportedVertex& vertex, const Words& words, std::uint32_t tag, bool& added);
    // Whether the vertex's compared values are these.
    static bool Matches(const Words& words, const ImportedVertex& vertex);
    // Places the entries again in a table of this many slots (a power of two).
    void Rehash(std::size_t slotCount);

    std::vector<ImportedVertex>& stored_;
    HashFunction hash_;
    // Open addressing, probed linearly: each slot holds the upper half of its vertex's hash (which also
    // picks the slot, so that the table can grow without the vertices) above the vertex index + 1; 0 is
    // empty. Kept at most half full.
    std::vector<std::uint64_t> slots_;
};
}  // namespace ModelImporter
