#include "engine/core/BsonNesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// One BSON element: type, name "k", value bytes.
// Sized once and filled: GCC 12 at -O3 takes growing a three-byte vector by insertion for a write out of
// bounds (-Warray-bounds).
Bytes Element(std::uint8_t type, const Bytes& value)
{
    Bytes element(3 + value.size());
    element[0] = type;
    element[1] = 'k';
    std::copy(value.begin(), value.end(), element.begin() + 3);
    return element;
}

Bytes Document(const Bytes& elements)
{
    Bytes document(4 + elements.size() + 1);
    std::copy(elements.begin(), elements.end(), document.begin() + 4);
    const auto size = static_cast<std::uint32_t>(document.size());
    std::memcpy(document.data(), &size, 4);
    return document;
}

// `depth` documents, each the only element "k" of the one around it; built outside in, in one pass.
Bytes NestedBson(std::size_t depth, std::uint8_t type = 0x03)
{
    Bytes bytes;
    for (std::size_t level = 0; level + 1 < depth; ++level)
    {
        const auto size = static_cast<std::uint32_t>(5 + 8 * (depth - 1 - level));
        bytes.resize(bytes.size() + 4);
        std::memcpy(bytes.data() + bytes.size() - 4, &size, 4);
        bytes.insert(bytes.end(), {type, 'k', 0});
    }
    bytes.insert(bytes.end(), {5, 0, 0, 0, 0});
    bytes.insert(bytes.end(), depth - 1, 0);
    return bytes;
}

Bytes Int32(std::int32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

TEST(BsonNesting, DocumentsAndArraysCountUpToTheLimit)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool within;
    };
    Bytes text = Int32(9);
    const Bytes deep = NestedBson(100);
    text.insert(text.end(), deep.begin(), deep.begin() + 8);
    text.push_back(0);
    Bytes binary = Int32(8);
    binary.push_back(0);
    binary.insert(binary.end(), deep.begin(), deep.begin() + 8);
    const Case cases[] = {
        {"at the limit", NestedBson(Kiv::MaxBsonDepth), true},
        {"one over", NestedBson(Kiv::MaxBsonDepth + 1), false},
        {"arrays", NestedBson(Kiv::MaxBsonDepth + 1, 0x04), false},
        {"ten thousand", NestedBson(10000), false},
        // Bytes inside strings and binary values are skipped, whatever they look like.
        {"string", Document(Element(0x02, text)), true},
        {"binary", Document(Element(0x05, binary)), true},
        // A reader stops at what it refuses, before any deeper document.
        {"unknown type first", Document(Element(0x07, NestedBson(200))), true},
        {"truncated", Bytes(deep.begin(), deep.begin() + 100), true},
        {"empty", Bytes{}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Kiv::BsonNestingWithin(c.bytes), c.within) << c.what;
    }
}

// Scalars take their sizes, so a nested document after them is still found.
TEST(BsonNesting, ScalarsAreSkippedBySize)
{
    struct Scalar
    {
        std::uint8_t type;
        std::size_t size;
    };
    const Scalar scalars[] = {{0x01, 8}, {0x08, 1}, {0x10, 4}, {0x11, 8}, {0x12, 8}, {0x0A, 0}};
    Bytes elements;
    for (const Scalar& scalar : scalars)
    {
        // Filled with the document type byte, which must not be taken for an element.
        const Bytes element = Element(scalar.type, Bytes(scalar.size, 0x03));
        elements.insert(elements.end(), element.begin(), element.end());
    }
    const Bytes deep = Element(0x03, NestedBson(Kiv::MaxBsonDepth));
    elements.insert(elements.end(), deep.begin(), deep.end());
    EXPECT_FALSE(Kiv::BsonNestingWithin(Document(elements)));
    EXPECT_TRUE(Kiv::BsonNestingWithin(Document(elements), Kiv::MaxBsonDepth + 1));
}
}  // namespace
