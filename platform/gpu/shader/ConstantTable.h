#pragma once
// A static const table of a source as the front end knows it: its name and a digest of its values. The
// code keeps such a table as an unnamed constant; when it is read at a variable index, the limit check
// finds the source's name for it by the same digest of the constant's values.
#include <cstdint>
#include <span>
#include <string>

namespace Kiv::GpuShader
{

struct ConstantTable
{
    std::string name;
    uint64_t words = 0;   // 32-bit words of its values, scalars flattened in order (a double takes two)
    uint64_t digest = 0;  // ConstantTable::Digest of those words

    bool operator==(const ConstantTable&) const = default;

    // Adds words to a running digest (FNV-1a over the words' bytes), starting from Seed.
    static constexpr uint64_t Seed = 14695981039346656037ull;
    static uint64_t Digest(uint64_t digest, std::span<const uint32_t> words)
    {
        for (const uint32_t word : words)
        {
            for (int byte = 0; byte < 4; ++byte)
            {
                digest = (digest ^ ((word >> (8 * byte)) & 0xFF)) * 1099511628211ull;
            }
        }
        return digest;
    }
};

}  // namespace Kiv::GpuShader
