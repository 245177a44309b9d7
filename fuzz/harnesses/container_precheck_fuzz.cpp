// The start-up check of compiled shader containers (".cso") read from disk on several threads: it must
// count a file as passed exactly when the loader's own reading would take it: the container parses, its
// code validates and it translates to GLSL (a cbuffer std140 cannot express is refused there).
// Seeds: Shaders/*.cso
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/ContainerPrecheck.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/SpirvValidator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = Kiv::Fuzz::WriteScratchFile("Shaders/Fuzz_PS.cso", data, size);
    const std::size_t passed = Kiv::GpuShader::ContainerPrecheck::Run({file, file}, 2);
    const auto container = Kiv::GpuShader::CompiledShader::Parse(data, size);
    std::string error;
    const bool valid = container && Kiv::GpuShader::SpirvValidator::Validate(container->spirv, &error) &&
                       Kiv::GpuShader::GlslTranslator::Translate(*container).ok;
    if (passed != (valid ? 2u : 0u))
    {
        __builtin_trap();
    }
    return 0;
}
