#include "engine/assets/VertexWelder.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace ModelImporter
{
namespace
{
constexpr std::size_t VertexWords = sizeof(ImportedVertex) / 4;
constexpr std::size_t PositionW = offsetof(ImportedVertex, position) / 4 + 3;
constexpr std::size_t FirstBoneId = offsetof(ImportedVertex, boneIds) / 4;
constexpr std::size_t BoneIdCount = 4;

// Words are worked on four at a time (a vector the size of the processor's smallest vector registers).
using Lanes = std::uint32_t __attribute__((vector_size(16)));
constexpr std::size_t LaneCount = 4;

// Per word of a vertex: the bits welding compares (none of the fourth position component), and the bits
// cleared when the word is a zero of either sign (every bit of a float, none of a joint index).
struct WordMasks
{
    std::array<std::uint32_t, VertexWelder::WordCount> compared{};
    std::array<std::uint32_t, VertexWelder::WordCount> zeroSign{};
};

constexpr WordMasks MakeMasks()
{
    WordMasks masks;
    for (std::size_t i = 0; i < VertexWords; ++i)
    {
        masks.compared[i] = i == PositionW ? 0u : ~0u;
        masks.zeroSign[i] = i >= FirstBoneId && i < FirstBoneId + BoneIdCount ? 0u : ~0u;
    }
    return masks;
}
alignas(16) constexpr WordMasks Masks = MakeMasks();

// A mesh usually welds to far fewer vertices than it has corners: the table starts small and doubles.
constexpr std::size_t InitialSlots = 1024;

__extension__ using Product = unsigned __int128;

// The two halves of a 64 x 64 -> 128-bit product folded together.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b)
{
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint32_t SlotTag(std::uint64_t slot)
{
    return static_cast<std::uint32_t>(slot >> 32);
}
}  // namespace

VertexWelder::VertexWelder(std::vector<ImportedVertex>& stored, HashFunction hash)
    : stored_(stored), hash_(hash), slots_(InitialSlots, 0)
{
}

void VertexWelder::Compared(const ImportedVertex& vertex, Words& words)
{
    static_assert(VertexWords <= WordCount && WordCount % LaneCount == 0);
    std::memcpy(words.words, &vertex, sizeof(ImportedVertex));
    std::memset(words.words + VertexWords, 0, (WordCount - VertexWords) * 4);
    for (std::size_t i = 0; i < WordCount; i += LaneCount)
    {
        Lanes values, compared, zeroSign;
        std::memcpy(&values, &words.words[i], sizeof values);
        std::memcpy(&compared, &Masks.compared[i], sizeof compared);
        std::memcpy(&zeroSign, &Masks.zeroSign[i], sizeof zeroSign);
        // A word whose bits other than the top one are clear is a zero (a float of either sign).
        const Lanes zero = reinterpret_cast<Lanes>((values << 1) == 0) & zeroSign;
        values &= ~zero & compared;
        std::memcpy(&words.words[i], &values, sizeof values);
    }
}

// Four words go into each 128-bit product, as two 64-bit halves with constants of their own, so that
// values cannot trade places unnoticed.
std::uint64_t VertexWelder::Hash(const Words& words)
{
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull,
                            k2 = 0x8ebc6af09c88c6e3ull;
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < WordCount; i += 4)
    {
        std::uint64_t a, b;
        std::memcpy(&a, &words.words[i], 8);
        std::memcpy(&b, &words.words[i + 2], 8);
        hash ^= Fold(a ^ (k0 + i * k2), b ^ (k1 + i * k2));
    }
    return Fold(hash, k2);
}

bool VertexWelder::Identical(const ImportedVertex& a, const ImportedVertex& b)
{
    Words words;
    Compared(a, words);
    return Matches(words, b);
}

bool VertexWelder::Matches(const Words& words, const ImportedVertex& vertex)
{
    // The vertex's words are read in place; the last block, which runs past the vertex, is copied.
    static_assert(VertexWords == WordCount - 3);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&vertex);
    const auto block = [&words](std::size_t i, Lanes values)
    {
        Lanes compared, zeroSign, expected;
        std::memcpy(&compared, &Masks.compared[i], sizeof compared);
        std::memcpy(&zeroSign, &Masks.zeroSign[i], sizeof zeroSign);
        std::memcpy(&expected, &words.words[i], sizeof expected);
        const Lanes zero = reinterpret_cast<Lanes>((values << 1) == 0) & zeroSign;
        return (values & ~zero & compared) ^ expected;
    };
    Lanes differences = {};
    for (std::size_t i = 0; i + LaneCount <= VertexWords; i += LaneCount)
    {
        Lanes values;
        std::memcpy(&values, bytes + 4 * i, sizeof values);
        differences |= block(i, values);
    }
    Lanes last = {};
    std::memcpy(&last, bytes + 4 * (WordCount - LaneCount), 4);
    differences |= block(WordCount - LaneCount, last);
    return (differences[0] | differences[1] | differences[2] | differences[3]) == 0;
}

void VertexWelder::Reserve(std::size_t vertices)
{
    if (vertices * 2 > slots_.size())
    {
        Rehash(std::bit_ceil(vertices * 2));
    }
}

std::uint32_t VertexWelder::Tag(const ImportedVertex& vertex, const Words& words) const
{
    return static_cast<std::uint32_t>((hash_ == nullptr ? Hash(words) : hash_(vertex)) >> 32);
}

std::uint32_t VertexWelder::Weld(const ImportedVertex& vertex, bool& added)
{
    Words words;
    Compared(vertex, words);
    return Place(vertex, words, Tag(vertex, words), added);
}

void VertexWelder::Weld(const ImportedVertex* vertices, std::size_t count, std::uint32_t* indices,
                        bool* added)
{
    Words words[BatchSize];
    std::uint32_t tags[BatchSize];
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < count; ++i)
    {
        Compared(vertices[i], words[i]);
        tags[i] = Tag(vertices[i], words[i]);
        __builtin_prefetch(&slots_[tags[i] & mask]);
    }
    // The stored vertex each look-up is likely to compare with: the one in its first slot.
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint64_t first = slots_[tags[i] & mask];
        if (first != 0)
        {
            const auto* bytes =
                reinterpret_cast<const char*>(&stored_[static_cast<std::uint32_t>(first) - 1]);
            for (std::size_t offset = 0; offset < sizeof(ImportedVertex); offset += 64)
            {
                __builtin_prefetch(bytes + offset);
            }
            __builtin_prefetch(bytes + sizeof(ImportedVertex) - 1);
        }
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        indices[i] = Place(vertices[i], words[i], tags[i], added[i]);
    }
}

std::uint32_t VertexWelder::Place(const ImportedVertex& vertex, const Words& words, std::uint32_t tag,
                                  bool& added)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = tag & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask)
    {
        const std::uint32_t index = static_cast<std::uint32_t>(slots_[slot]) - 1;
        if (SlotTag(slots_[slot]) == tag && Matches(words, stored_[index]))
        {
            added = false;
            return index;
        }
    }
    const auto index = static_cast<std::uint32_t>(stored_.size());
    stored_.push_back(vertex);
    slots_[slot] = static_cast<std::uint64_t>(tag) << 32 | (index + 1);
    added = true;
    if (stored_.size() * 2 > slots_.size())
    {
        Rehash(slots_.size() * 2);
    }
    return index;
}

void VertexWelder::Rehash(std::size_t slotCount)
{
    std::vector<std::uint64_t> entries(slotCount, 0);
    entries.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t entry : entries)
    {
        if (entry == 0)
        {
            continue;
        }
        std::size_t slot = SlotTag(entry) & mask;
        while (slots_[slot] != 0)
        {
            slot = (slot + 1) & mask;
        }
        slots_[slot] = entry;
    }
}
}  // namespace ModelImporter
