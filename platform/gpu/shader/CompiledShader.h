#pragma once
// Our ".cso" container: what the build-time compiler writes and the GPU layer loads.
//
// Layout (little endian):
//   char[4]  tag "KCSO"
//   u32      version (1)
//   u32      stage (HlslStage)
//   u32      SPIR-V word count, then the words
//   u32      default count, then per default:
//            u32 length + bytes of the cbuffer name, u32 length + bytes of the variable name,
//            u32 length + bytes of the value
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/shader/CbufferDefault.h"
#include "platform/gpu/shader/HlslStage.h"

namespace Kiv::GpuShader
{

struct CompiledShader
{
    static constexpr char Tag[4] = {'K', 'C', 'S', 'O'};
    static constexpr uint32_t Version = 1;
    // The largest container file a reader reads. The project's are a few kilobytes to a few hundred; code
    // takes about four times the bytes of its source (0.8 MB of arithmetic made a 3 MB container), so a
    // source as large as HlslCompiler::MaxSourceBytes makes some 16 MiB, and defaults add at most 64 KiB a
    // constant buffer. A larger file is no container of ours and is refused before it is read.
    static constexpr size_t MaxFileBytes = size_t{64} << 20;

    HlslStage stage = HlslStage::Pixel;
    std::vector<uint32_t> spirv;
    std::vector<CbufferDefault> defaults;

    std::vector<uint8_t> Serialize() const;

    // Reads a container; every length is checked against the data. On failure returns nothing and, when
    // error is given, says what was wrong.
    static std::optional<CompiledShader> Parse(const void* data, size_t size, std::string* error = nullptr);

    // The defaults of one buffer variable, or null.
    const CbufferDefault* FindDefault(const std::string& cbuffer, const std::string& variable) const;
};

}  // namespace Kiv::GpuShader
