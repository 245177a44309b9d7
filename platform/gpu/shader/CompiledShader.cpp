/*
 * Writes a compiled shader out as container bytes and reads such bytes back. Serialize and Parse
 * walk the same fields in the same order, so a change of order or width in one has to be made in
 * the other. Parse goes strictly forward and returns nothing at the first field that does not fit,
 * so a caller gets a complete shader or none.
 */
#include "platform/gpu/shader/CompiledShader.h"

#include <cstring>

#include "platform/gpu/shader/ByteReader.h"
#include "platform/gpu/shader/ByteWriter.h"

namespace Kiv::GpuShader
{
namespace
{

// Lets Parse report and leave in one statement; the message is dropped when the caller gave no
// error string.
std::optional<CompiledShader> Fail(std::string* error, const char* message)
{
    if (error)
    {
        *error = message;
    }
    return std::nullopt;
}

}  // namespace

std::vector<uint8_t> CompiledShader::Serialize() const
{
    std::vector<uint8_t> out;
    // 20 is the tag's 4 bytes plus four u32 fields: version, stage, word count and default count.
    // The defaults themselves are not counted, so they may make the vector grow.
    out.reserve(20 + spirv.size() * 4);
    for (char c : Tag)
    {
        out.push_back(static_cast<uint8_t>(c));
    }
    ByteWriter writer(out);
    writer.U32(Version);
    writer.U32(static_cast<uint32_t>(stage));
    writer.U32(static_cast<uint32_t>(spirv.size()));
    for (uint32_t word : spirv)
    {
        writer.U32(word);
    }
    writer.U32(static_cast<uint32_t>(defaults.size()));
    for (const CbufferDefault& value : defaults)
    {
        writer.Bytes(value.cbuffer);
        writer.Bytes(value.variable);
        writer.Bytes(value.bytes.data(), value.bytes.size());
    }
    return out;
}

std::optional<CompiledShader> CompiledShader::Parse(const void* data, size_t size, std::string* error)
{
    // The size is tested before memcmp reads four bytes. Tag has no terminating zero, so it is
    // compared by length.
    if (data == nullptr || size < 4 || std::memcmp(data, Tag, 4) != 0)
    {
        return Fail(error, "not a compiled shader (format tag missing)");
    }
    ByteReader reader(static_cast<const uint8_t*>(data) + 4, size - 4);
    uint32_t version = 0;
    uint32_t stage = 0;
    uint32_t wordCount = 0;
    if (!reader.U32(&version) || version != Version)
    {
        return Fail(error, "unsupported compiled shader version");
    }
    // The range is checked on the raw number, before it is cast to HlslStage.
    if (!reader.U32(&stage) || stage > static_cast<uint32_t>(HlslStage::Compute))
    {
        return Fail(error, "compiled shader has an unknown stage");
    }
    const uint8_t* words = nullptr;
    // The count is widened before the multiplication: 0x40000000 words times 4 would wrap to 0 in
    // 32 bits. The words are allocated only once their bytes were found.
    if (!reader.U32(&wordCount) || wordCount == 0 || !reader.Bytes(size_t{wordCount} * 4, &words))
    {
        return Fail(error, "compiled shader code is truncated");
    }
    CompiledShader shader;
    shader.stage = static_cast<HlslStage>(stage);
    shader.spirv.resize(wordCount);
    for (uint32_t i = 0; i < wordCount; ++i)
    {
        const uint8_t* w = words + size_t{i} * 4;
        // Built byte by byte, so neither the host's byte order nor the alignment of words matters:
        // 03 02 23 07 gives 0x07230203.
        shader.spirv[i] = uint32_t{w[0]} | uint32_t{w[1]} << 8 | uint32_t{w[2]} << 16 | uint32_t{w[3]} << 24;
    }
    uint32_t defaultCount = 0;
    if (!reader.U32(&defaultCount))
    {
        return Fail(error, "compiled shader defaults are truncated");
    }
    // Nothing is reserved from defaultCount: a count larger than the data ends at the first read
    // that fails.
    for (uint32_t i = 0; i < defaultCount; ++i)
    {
        CbufferDefault value;
        std::string bytes;
        if (!reader.String(&value.cbuffer) || !reader.String(&value.variable) || !reader.String(&bytes))
        {
            return Fail(error, "compiled shader defaults are truncated");
        }
        value.bytes.assign(bytes.begin(), bytes.end());
        shader.defaults.push_back(std::move(value));
    }
    if (!reader.AtEnd())
    {
        return Fail(error, "compiled shader has trailing bytes");
    }
    return shader;
}

// The first match wins. The pointer leads into defaults and is good only until that vector
// changes.
const CbufferDefault* CompiledShader::FindDefault(const std::string& cbuffer,
                                                  const std::string& variable) const
{
    for (const CbufferDefault& value : defaults)
    {
        if (value.cbuffer == cbuffer && value.variable == variable)
        {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace Kiv::GpuShader
