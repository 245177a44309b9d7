#include "platform/gpu/shader/CompiledShader.h"

#include <cstring>

namespace Kiv::GpuShader
{
namespace
{

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        out.push_back(bytes[i]);
    }
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool U32(uint32_t* value)
    {
        if (size_ - pos_ < 4)
        {
            return false;
        }
        *value = 0;
        for (int i = 0; i < 4; ++i)
        {
            *value |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        }
        pos_ += 4;
        return true;
    }

    bool Bytes(size_t count, const uint8_t** out)
    {
        if (size_ - pos_ < count)
        {
            return false;
        }
        *out = data_ + pos_;
        pos_ += count;
        return true;
    }

    bool String(std::string* out)
    {
        uint32_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!U32(&length) || !Bytes(length, &bytes))
        {
            return false;
        }
        out->assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

    bool AtEnd() const { return pos_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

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
    out.reserve(20 + spirv.size() * 4);
    for (char c : Tag)
    {
        out.push_back(static_cast<uint8_t>(c));
    }
    PutU32(out, Version);
    PutU32(out, static_cast<uint32_t>(stage));
    PutU32(out, static_cast<uint32_t>(spirv.size()));
    for (uint32_t word : spirv)
    {
        PutU32(out, word);
    }
    PutU32(out, static_cast<uint32_t>(defaults.size()));
    for (const CbufferDefault& value : defaults)
    {
        PutBytes(out, value.cbuffer.data(), value.cbuffer.size());
        PutBytes(out, value.variable.data(), value.variable.size());
        PutBytes(out, value.bytes.data(), value.bytes.size());
    }
    return out;
}

std::optional<CompiledShader> CompiledShader::Parse(const void* data, size_t size, std::string* error)
{
    if (data == nullptr || size < 4 || std::memcmp(data, Tag, 4) != 0)
    {
        return Fail(error, "not a compiled shader (format tag missing)");
    }
    Reader reader(static_cast<const uint8_t*>(data) + 4, size - 4);
    uint32_t version = 0;
    uint32_t stage = 0;
    uint32_t wordCount = 0;
    if (!reader.U32(&version) || version != Version)
    {
        return Fail(error, "unsupported compiled shader version");
    }
    if (!reader.U32(&stage) || stage > static_cast<uint32_t>(HlslStage::Compute))
    {
        return Fail(error, "compiled shader has an unknown stage");
    }
    const uint8_t* words = nullptr;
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
        shader.spirv[i] = uint32_t{w[0]} | uint32_t{w[1]} << 8 | uint32_t{w[2]} << 16 | uint32_t{w[3]} << 24;
    }
    uint32_t defaultCount = 0;
    if (!reader.U32(&defaultCount))
    {
        return Fail(error, "compiled shader defaults are truncated");
    }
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
