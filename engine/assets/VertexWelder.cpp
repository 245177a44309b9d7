#include "engine/assets/VertexWelder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/assets/ModelImporter.h"

namespace ModelImporter
{
namespace
{
// Tables start small and double when they hold as many entries as buckets: a mesh usually welds to far
// fewer vertices than it has corners, and memory touched for the first time is dear.
constexpr std::size_t InitialBuckets = 1024;
constexpr std::size_t InitialKeyBits = 1 << 14;
constexpr std::size_t KeyBitsPerVertex = 16;

std::uint64_t MixBits(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

std::uint32_t Tag(std::uint64_t key)
{
    return static_cast<std::uint32_t>(MixBits(key) >> 32);
}

std::uint64_t Fnv1a(std::uint32_t bits)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    unsigned char bytes[4];
    std::memcpy(bytes, &bits, 4);
    for (unsigned char b : bytes)
    {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void Combine(std::uint64_t& seed, std::uint64_t h)
{
    seed ^= h + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
}

// Most values of a vertex are zero (unused colour and UV sets, missing influences): their hash is known.
const std::uint64_t ZeroHash = Fnv1a(0);

void CombineBits(std::uint64_t& seed, std::uint32_t bits)
{
    Combine(seed, bits == 0 ? ZeroHash : Fnv1a(bits));
}

void CombineFloat(std::uint64_t& seed, float value)
{
    // Both zeros hash alike.
    CombineBits(seed, value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value));
}

// The welding key: a chain of steps over the vertex's values in memory order, every value but the fourth
// position component.
std::uint64_t Key(const ImportedVertex& v)
{
    std::uint64_t seed = 0;
    for (int i = 0; i < 3; ++i)
    {
        CombineFloat(seed, v.position[i]);
    }
    for (const auto& colour : v.colours)
    {
        for (float c : colour)
        {
            CombineFloat(seed, c);
        }
    }
    for (const auto& uv : v.uvs)
    {
        CombineFloat(seed, uv[0]);
        CombineFloat(seed, uv[1]);
    }
    for (float n : v.normal)
    {
        CombineFloat(seed, n);
    }
    for (float t : v.tangent)
    {
        CombineFloat(seed, t);
    }
    for (float b : v.binormal)
    {
        CombineFloat(seed, b);
    }
    for (std::uint32_t id : v.boneIds)
    {
        CombineBits(seed, id);
    }
    for (float w : v.boneWeights)
    {
        CombineFloat(seed, w);
    }
    return seed;
}

#if defined(__x86_64__)
// The same keys for eight vertices at once, one per lane of a vector, where the processor multiplies eight
// 64-bit lanes in one instruction: a key takes four multiplications a value, and one vertex at a time
// keeps the multiplier busy for longer than everything else welding does. `values` holds the vertices'
// values transposed: values[i][lane] is value i of the lane's vertex.
constexpr bool LanesAvailable = true;
constexpr std::size_t LaneCount = 8;
constexpr std::size_t ValueCount = sizeof(ImportedVertex) / 4;
using Lanes = std::uint64_t __attribute__((vector_size(LaneCount * 8)));
using LaneWords = std::uint32_t __attribute__((vector_size(LaneCount * 4)));

bool LanesSupported()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return supported;
}

__attribute__((target("avx512f,avx512dq"))) void LaneKeys(const std::uint32_t (*values)[LaneCount],
                                                          std::uint64_t* keys)
{
    // The values in the order Key takes them, the fourth position component and the joint indices at
    // these places.
    static_assert(offsetof(ImportedVertex, colours) == 4 * 4 && offsetof(ImportedVertex, uvs) == 20 * 4 &&
                  offsetof(ImportedVertex, normal) == 28 * 4 && offsetof(ImportedVertex, tangent) == 31 * 4 &&
                  offsetof(ImportedVertex, binormal) == 34 * 4 &&
                  offsetof(ImportedVertex, boneIds) == 37 * 4 &&
                  offsetof(ImportedVertex, boneWeights) == 41 * 4);
    constexpr std::size_t firstId = 37;
    constexpr std::size_t idCount = 4;
    constexpr std::uint64_t prime = 0x100000001b3ull;
    Lanes seed = {};
    for (std::size_t value = 0; value < ValueCount; ++value)
    {
        if (value == 3)
        {
            continue;
        }
        LaneWords words;
        std::memcpy(&words, values[value], sizeof words);
        Lanes bits = __builtin_convertvector(words, Lanes);
        if (value < firstId || value >= firstId + idCount)
        {
            bits &= ~reinterpret_cast<Lanes>(bits == 0x80000000u);  // both zeros alike
        }
        Lanes hash = Lanes{} + 0xcbf29ce484222325ull;
        for (int shift = 0; shift < 32; shift += 8)  // the bytes in memory order
        {
            hash ^= (bits >> shift) & 0xffu;
            hash *= prime;
        }
        seed ^= hash + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
    }
    std::memcpy(keys, &seed, sizeof seed);
}
#else
constexpr bool LanesAvailable = false;
constexpr std::size_t LaneCount = 8;
constexpr std::size_t ValueCount = sizeof(ImportedVertex) / 4;

bool LanesSupported()
{
    return false;
}

void LaneKeys(const std::uint32_t (*)[LaneCount], std::uint64_t*) {}
#endif

// A quick hash of a vertex's bytes: a vertex equal byte for byte to a stored one has the same welding key,
// so that key need not be worked out again. Two words go into one 64 x 64 -> 128-bit product each (half the
// multiplications of one a word), each pair with constants of its own so that pairs cannot trade places.
__extension__ using Product = unsigned __int128;

std::uint64_t Fold(std::uint64_t a, std::uint64_t b)
{
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t BytesHash(const ImportedVertex& vertex)
{
    constexpr std::size_t wordCount = sizeof(ImportedVertex) / 8;
    static_assert(wordCount == 22 && sizeof(ImportedVertex) - 8 * wordCount == 4);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&vertex);
    const auto word = [bytes](std::size_t i)
    {
        std::uint64_t w;
        std::memcpy(&w, bytes + 8 * i, 8);
        return w;
    };
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull,
                            k2 = 0x8ebc6af09c88c6e3ull;
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < wordCount; i += 2)
    {
        hash ^= Fold(word(i) ^ (k0 + i * k2), word(i + 1) ^ (k1 + i * k2));
    }
    std::uint32_t tail;
    std::memcpy(&tail, bytes + 8 * wordCount, 4);
    return Fold(hash ^ tail, k2);
}
}  // namespace

void VertexHashes(const ImportedVertex* const* vertices, std::size_t count, std::uint64_t* keys)
{
    std::size_t first = 0;
    if (LanesAvailable && LanesSupported())
    {
        static_assert(std::endian::native == std::endian::little, "the lanes read values byte by byte");
        for (; first + LaneCount / 2 <= count; first += LaneCount)
        {
            const std::size_t lanes = std::min(LaneCount, count - first);
            std::uint32_t values[ValueCount][LaneCount] = {};
            for (std::size_t lane = 0; lane < lanes; ++lane)
            {
                std::uint32_t vertex[ValueCount];
                std::memcpy(vertex, vertices[first + lane], sizeof vertex);
                for (std::size_t value = 0; value < ValueCount; ++value)
                {
                    values[value][lane] = vertex[value];
                }
            }
            std::uint64_t laneKeys[LaneCount];
            LaneKeys(values, laneKeys);
            std::copy(laneKeys, laneKeys + lanes, keys + first);
        }
    }
    for (; first < count; ++first)
    {
        keys[first] = Key(*vertices[first]);
    }
}

std::uint64_t VertexHash(const ImportedVertex& vertex)
{
    return Key(vertex);
}

VertexWelder::IndexTable::IndexTable() : buckets_(InitialBuckets, 0) {}

const void* VertexWelder::IndexTable::Bucket(std::uint64_t key) const
{
    return &buckets_[Tag(key) & (buckets_.size() - 1)];
}

template <typename Same>
std::int64_t VertexWelder::IndexTable::Find(std::uint64_t key, const Same& same) const
{
    const std::uint32_t tag = Tag(key);
    for (std::uint32_t entry = buckets_[tag & (buckets_.size() - 1)]; entry != 0; entry = older_[entry - 1])
    {
        if (tags_[entry - 1] == tag && same(entry - 1))
        {
            return entry - 1;
        }
    }
    return -1;
}

void VertexWelder::IndexTable::Insert(std::uint64_t key)
{
    tags_.push_back(Tag(key));
    older_.push_back(0);
    if (tags_.size() > buckets_.size())
    {
        // Twice the buckets, the chains built again from the oldest entry up.
        buckets_.assign(buckets_.size() * 2, 0);
        for (std::size_t entry = 0; entry < tags_.size(); ++entry)
        {
            std::uint32_t& bucket = buckets_[tags_[entry] & (buckets_.size() - 1)];
            older_[entry] = bucket;
            bucket = static_cast<std::uint32_t>(entry + 1);
        }
        return;
    }
    std::uint32_t& bucket = buckets_[tags_.back() & (buckets_.size() - 1)];
    older_.back() = bucket;
    bucket = static_cast<std::uint32_t>(tags_.size());
}

VertexWelder::VertexWelder(std::vector<ImportedVertex>& stored)
    : stored_(stored), keyBits_(InitialKeyBits / 64, 0)
{
}

bool VertexWelder::MaybeKnown(std::uint64_t key) const
{
    const std::uint64_t bit = MixBits(key) & (keyBits_.size() * 64 - 1);
    return (keyBits_[bit / 64] >> (bit % 64) & 1) != 0;
}

void VertexWelder::Remember(std::uint64_t key)
{
    if (keys_.size() * KeyBitsPerVertex > keyBits_.size() * 64)
    {
        keyBits_.assign(keyBits_.size() * 2, 0);
        for (const std::uint64_t known : keys_)
        {
            const std::uint64_t bit = MixBits(known) & (keyBits_.size() * 64 - 1);
            keyBits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
        return;
    }
    const std::uint64_t bit = MixBits(key) & (keyBits_.size() * 64 - 1);
    keyBits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void VertexWelder::Weld(const ImportedVertex* batch, std::size_t count, std::uint32_t* indices, bool* added)
{
    std::uint64_t bytes[BatchSize];
    for (std::size_t i = 0; i < count; ++i)
    {
        bytes[i] = BytesHash(batch[i]);
        __builtin_prefetch(byBytes_.Bucket(bytes[i]));
    }
    // Vertices equal byte for byte to one stored before the batch; the others need their keys.
    std::int64_t found[BatchSize];
    const ImportedVertex* keyless[BatchSize] = {};
    std::size_t keylessCount = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        found[i] =
            byBytes_.Find(bytes[i], [&](std::uint32_t s)
                          { return std::memcmp(&stored_[s], &batch[i], sizeof(ImportedVertex)) == 0; });
        if (found[i] < 0)
        {
            keyless[keylessCount++] = &batch[i];
        }
    }
    std::uint64_t keys[BatchSize];
    VertexHashes(keyless, keylessCount, keys);

    // In order: a vertex may weld to one stored earlier in the same batch.
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        added[i] = false;
        if (found[i] >= 0)
        {
            indices[i] = static_cast<std::uint32_t>(found[i]);
            continue;
        }
        const std::uint64_t key = keys[k++];
        std::int64_t index = -1;
        if (MaybeKnown(key))
        {
            index = byKey_.Find(key, [&](std::uint32_t s) { return keys_[s] == key; });
        }
        if (index < 0)
        {
            index = static_cast<std::int64_t>(stored_.size());
            stored_.push_back(batch[i]);
            keys_.push_back(key);
            byKey_.Insert(key);
            byBytes_.Insert(bytes[i]);
            Remember(key);
            added[i] = true;
        }
        indices[i] = static_cast<std::uint32_t>(index);
    }
}
}  // namespace ModelImporter
