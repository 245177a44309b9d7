// Compiled shader containers (".cso"): made into shaders on the GPU layer's null backend through
// CreateShaderFromContainer (validation, reflection, GLSL generation), and reflected as the renderer's
// device reflects them (unused resources included).
// Seeds: Shaders/*.cso
// Weight: 2
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/ShaderReflector.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::NullDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::shared_ptr<Kiv::Gpu::Shader> shader;
    const Kiv::Gpu::Result made = Kiv::Fuzz::NullDevice().CreateShaderFromContainer(data, size, &shader);
    if ((made == Kiv::Gpu::Result::Ok) != (shader != nullptr))
    {
        __builtin_trap();
    }
    if (const auto container = Kiv::GpuShader::CompiledShader::Parse(data, size))
    {
        Kiv::GpuShader::HlslReflection reflection;
        std::string error;
        Kiv::GpuShader::ShaderReflector::Reflect(*container, &reflection, &error, true);
    }
    return 0;
}
