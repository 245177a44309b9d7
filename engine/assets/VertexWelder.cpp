#include "engine/assets/VertexWelder.h"

#include <bit>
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

// The welding keys of N vertices at once: each key is a long chain of dependent steps, and N chains side by
// side keep the processor busy. The fourth position component is left out.
template <std::size_t N>
void VertexHashes(const ImportedVertex* const* v, std::uint64_t* seeds)
{
    for (std::size_t n = 0; n < N; ++n)
    {
        seeds[n] = 0;
    }
    const auto floats = [&](auto member, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            for (std::size_t n = 0; n < N; ++n)
            {
                CombineFloat(seeds[n], member(*v[n])[i]);
            }
        }
    };
    floats([](const ImportedVertex& x) { return x.position; }, 3);
    floats([](const ImportedVertex& x) { return &x.colours[0][0]; }, 16);
    floats([](const ImportedVertex& x) { return &x.uvs[0][0]; }, 8);
    floats([](const ImportedVertex& x) { return x.normal; }, 3);
    floats([](const ImportedVertex& x) { return x.tangent; }, 3);
    floats([](const ImportedVertex& x) { return x.binormal; }, 3);
    for (std::size_t i = 0; i < 4; ++i)
    {
        for (std::size_t n = 0; n < N; ++n)
        {
            CombineBits(seeds[n], v[n]->boneIds[i]);
        }
    }
    floats([](const ImportedVertex& x) { return x.boneWeights; }, 4);
}

// A quick hash of a vertex's bytes: a vertex equal byte for byte to a stored one has the same welding key,
// so that key need not be worked out again.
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
    // Four independent lanes, so the multiplications overlap.
    constexpr std::uint64_t k = 0x9e3779b97f4a7c15ull;
    std::uint64_t a = 1, b = 2, c = 3, d = 4;
    for (std::size_t i = 0; i < 20; i += 4)
    {
        a = (a ^ word(i)) * k;
        b = (b ^ word(i + 1)) * k;
        c = (c ^ word(i + 2)) * k;
        d = (d ^ word(i + 3)) * k;
    }
    std::uint32_t tail;
    std::memcpy(&tail, bytes + 8 * wordCount, 4);
    a = (a ^ word(20)) * k;
    b = (b ^ word(21)) * k;
    c = (c ^ tail) * k;
    return a ^ (b << 1) ^ (c << 2) ^ (d << 3);
}
}  // namespace

std::uint64_t VertexHash(const ImportedVertex& vertex)
{
    const ImportedVertex* one[1] = {&vertex};
    std::uint64_t key;
    VertexHashes<1>(one, &key);
    return key;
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
    const ImportedVertex* keyless[BatchSize];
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
    std::size_t k = 0;
    for (; k + 4 <= keylessCount; k += 4)
    {
        VertexHashes<4>(keyless + k, keys + k);
    }
    for (; k + 2 <= keylessCount; k += 2)
    {
        VertexHashes<2>(keyless + k, keys + k);
    }
    for (; k < keylessCount; ++k)
    {
        VertexHashes<1>(keyless + k, keys + k);
    }

    // In order: a vertex may weld to one stored earlier in the same batch.
    k = 0;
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
