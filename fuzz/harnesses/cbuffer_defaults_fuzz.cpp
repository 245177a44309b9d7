// The reading of constant-buffer initial values from preprocessed HLSL. In the engine it runs inside the
// shader compile worker, where the shader-source harness gets no coverage from it: this harness calls it
// directly, on the text as the worker hands it over (after preprocessing, so any bytes may reach it).
// Seeds: Shaders/*.hlsl
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/gpu/shader/CbufferDefaultParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Kiv::GpuShader::CbufferDefault> defaults;
    std::string error;
    if (!Kiv::GpuShader::CbufferDefaultParser::Parse(text, &defaults, &error) && error.empty())
    {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
