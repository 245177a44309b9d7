#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/ImportedVertex.h"

namespace ModelImporter
{
// The welding keys (ModelImporter::VertexHash) of many vertices, several at once where the processor can.
void VertexHashes(const ImportedVertex* const* vertices, std::size_t count, std::uint64_t* keys);

// Welds vertices by their key (ModelImporter::VertexHash): a vertex offered gets the index of the stored
// vertex with the same key, or is stored as a new one. Vertices come in batches, in order, and a batch is
// worked on together, so that its look-ups in tables much larger than the cache wait on memory side by
// side instead of one after the other.
class VertexWelder
{
public:
    static constexpr std::size_t BatchSize = 64;

    // New vertices are appended to `stored`, which must start empty and outlive the welder.
    explicit VertexWelder(std::vector<ImportedVertex>& stored);

    // Gives each of the `count` (at most BatchSize) vertices its index into the stored vertices, and tells
    // whether this call stored it.
    void Weld(const ImportedVertex* batch, std::size_t count, std::uint32_t* indices, bool* added);

private:
    // Vertex indices by a 64-bit key, chained: a bucket holds the newest entry of its chain, and each
    // entry the next older one. Entries are the stored vertices, in order, so their tags and links lie
    // side by side and the recent ones, which most look-ups find, stay in cache; only the buckets are
    // reached at random, and they are four bytes each.
    class IndexTable
    {
    public:
        IndexTable();

        const void* Bucket(std::uint64_t key) const;
        // The index of the entry under the key that `same` accepts, or -1. Only half of the key is kept:
        // `same` decides.
        template <typename Same>
        std::int64_t Find(std::uint64_t key, const Same& same) const;
        // Indices are inserted in order: 0, 1, 2...
        void Insert(std::uint64_t key);

    private:
        std::vector<std::uint32_t> buckets_;  // entry + 1; 0: empty
        std::vector<std::uint32_t> tags_;     // half of each entry's mixed key; its low bits pick the bucket
        std::vector<std::uint32_t> older_;    // the next entry + 1 of each entry's chain; 0: the last
    };

    bool MaybeKnown(std::uint64_t key) const;
    void Remember(std::uint64_t key);

    std::vector<ImportedVertex>& stored_;
    std::vector<std::uint64_t> keys_;  // of the stored vertices
    IndexTable byKey_;                 // every stored vertex, by its key
    IndexTable byBytes_;               // every stored vertex, by a quick hash of its bytes: a shortcut only
    // One bit per mixed key: clear when no stored vertex has a key that sets it. It stays small enough for
    // the cache, and most new vertices need no look in byKey_.
    std::vector<std::uint64_t> keyBits_;
};
}  // namespace ModelImporter
