#include "engine/assets/VertexWelder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/assets/ModelImporter.h"

namespace
{
using ModelImporter::VertexWelder;

// A vertex with a value in every group, none of them zero.
ImportedVertex Sample()
{
    ImportedVertex v;
    float value = 1.0f;
    const auto next = [&value] { return value += 0.25f; };
    for (float& p : v.position)
    {
        p = next();
    }
    for (auto& colour : v.colours)
    {
        for (float& c : colour)
        {
            c = next();
        }
    }
    for (auto& uv : v.uvs)
    {
        uv[0] = next();
        uv[1] = next();
    }
    for (int i = 0; i < 3; ++i)
    {
        v.normal[i] = next();
        v.tangent[i] = next();
        v.binormal[i] = next();
    }
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        v.boneIds[i] = i + 7;
        v.boneWeights[i] = next();
    }
    return v;
}

// The vertex with one of its 45 four-byte values replaced by these bits.
ImportedVertex WithWord(ImportedVertex v, std::size_t word, std::uint32_t bits)
{
    auto* words = reinterpret_cast<unsigned char*>(&v);
    std::memcpy(words + 4 * word, &bits, 4);
    return v;
}

constexpr std::size_t PositionW = 3;
constexpr std::size_t NormalY = 29;
constexpr std::size_t FirstBoneId = 37;
constexpr std::uint32_t PositiveZero = 0u;
constexpr std::uint32_t NegativeZero = 0x80000000u;

TEST(VertexWelder, IdenticalFollowsTheWeldingRule)
{
    const ImportedVertex base = Sample();
    const std::uint32_t nan = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
    struct Case
    {
        const char* what;
        ImportedVertex a, b;
        bool identical;
    };
    std::vector<Case> cases = {
        {"the same vertex", base, base, true},
        {"another fourth position component", base, WithWord(base, PositionW, 0x12345678u), true},
        {"a NaN of the same bits", WithWord(base, 30, nan), WithWord(base, 30, nan), true},
        {"a NaN of other bits", WithWord(base, 30, nan), WithWord(base, 30, nan | 1u), false},
        {"joint index 0 and a joint index with only the top bit", WithWord(base, FirstBoneId, PositiveZero),
         WithWord(base, FirstBoneId, NegativeZero), false},
        {"the smallest subnormal and zero", WithWord(base, 5, 1u), WithWord(base, 5, PositiveZero), false},
        {"the smallest subnormal of both signs", WithWord(base, 5, 1u), WithWord(base, 5, NegativeZero | 1u),
         false},
    };
    // Every value but the fourth position component: a zero welds to the zero of the other sign, and any
    // other change of the bits keeps the vertices apart.
    for (std::size_t word = 0; word < sizeof(ImportedVertex) / 4; ++word)
    {
        if (word == PositionW)
        {
            continue;
        }
        const bool boneId = word >= FirstBoneId && word < FirstBoneId + 4;
        cases.push_back({"zeros of both signs", WithWord(base, word, PositiveZero),
                         WithWord(base, word, NegativeZero), !boneId});
        ImportedVertex changed = base;
        reinterpret_cast<unsigned char*>(&changed)[4 * word] ^= 1;  // the lowest bit of the value
        cases.push_back({"one bit changed", base, changed, false});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(VertexWelder::Identical(c.a, c.b), c.identical) << c.what << " (case " << i << ")";
        EXPECT_EQ(VertexWelder::Identical(c.b, c.a), c.identical) << c.what << " (case " << i << ")";
        // The welder stores the first of two identical vertices and gives the second its index.
        std::vector<ImportedVertex> stored;
        VertexWelder welder(stored);
        bool added = false;
        EXPECT_EQ(welder.Weld(c.a, added), 0u);
        EXPECT_TRUE(added);
        EXPECT_EQ(welder.Weld(c.b, added), c.identical ? 0u : 1u) << c.what << " (case " << i << ")";
        EXPECT_EQ(added, !c.identical) << c.what << " (case " << i << ")";
        ASSERT_EQ(stored.size(), c.identical ? 1u : 2u);
        EXPECT_EQ(std::memcmp(&stored[0], &c.a, sizeof(ImportedVertex)), 0);
    }
}

std::uint64_t SameHashForAll(const ImportedVertex&)
{
    return 0x5eed5eed5eed5eedull;
}

std::uint64_t HashOfThePosition(const ImportedVertex& v)
{
    const std::uint64_t bits = std::bit_cast<std::uint32_t>(v.position[0]);
    return bits << 32 | bits;
}

TEST(VertexWelder, DifferentVerticesWithOneHashStayApart)
{
    // Vertices that differ in one value at a time, and each vertex again as a copy whose zeros have the
    // other sign and whose fourth position component differs: whatever the hash, the copies weld to the
    // first ones and nothing else welds. The full set crosses several growths of the welder's table.
    std::vector<ImportedVertex> distinct;
    const ImportedVertex base = Sample();
    for (std::uint32_t i = 0; i < 3000; ++i)
    {
        // Any value but the fourth position component and the normal's y, which carries the zero.
        const std::size_t word = i % 45 == PositionW || i % 45 == NormalY ? 0 : i % 45;
        ImportedVertex v = WithWord(base, word, i * 2654435761u + 12345u);
        v.normal[1] = i % 2 == 0 ? 0.0f : -0.0f;
        distinct.push_back(v);
    }
    const auto copy = [](ImportedVertex v)
    {
        v.position[3] += 1.0f;
        v.normal[1] = std::signbit(v.normal[1]) ? 0.0f : -0.0f;
        return v;
    };
    struct Row
    {
        const char* hash;
        VertexWelder::HashFunction function;
        std::size_t count;  // one hash for all makes welding quadratic
    };
    const Row rows[] = {{"the welder's own", nullptr, distinct.size()},
                        {"one hash for all", SameHashForAll, 300},
                        {"the hash of one value", HashOfThePosition, 600}};
    for (const Row& row : rows)
    {
        std::vector<ImportedVertex> stored;
        VertexWelder welder(stored, row.function);
        for (std::uint32_t i = 0; i < row.count; ++i)
        {
            bool added = false;
            ASSERT_EQ(welder.Weld(distinct[i], added), i) << row.hash;
            ASSERT_TRUE(added) << row.hash;
            if (i % 3 == 0)
            {
                ASSERT_EQ(welder.Weld(copy(distinct[i / 2]), added), i / 2) << row.hash;
                ASSERT_FALSE(added) << row.hash;
            }
        }
        for (std::uint32_t i = row.count; i-- > 0;)
        {
            bool added = true;
            ASSERT_EQ(welder.Weld(copy(distinct[i]), added), i) << row.hash;
            ASSERT_FALSE(added) << row.hash;
        }
        ASSERT_EQ(stored.size(), row.count) << row.hash;
        EXPECT_EQ(std::memcmp(stored.data(), distinct.data(), row.count * sizeof(ImportedVertex)), 0)
            << row.hash;
    }
}

TEST(VertexWelder, ReservingKeepsEveryIndex)
{
    std::vector<ImportedVertex> stored;
    VertexWelder welder(stored);
    const ImportedVertex base = Sample();
    bool added = false;
    for (std::uint32_t i = 0; i < 100; ++i)
    {
        ASSERT_EQ(welder.Weld(WithWord(base, 0, i), added), i);
    }
    welder.Reserve(5000);
    for (std::uint32_t i = 0; i < 200; ++i)
    {
        ASSERT_EQ(welder.Weld(WithWord(base, 0, i), added), i);
        EXPECT_EQ(added, i >= 100);
    }
}
}  // namespace
