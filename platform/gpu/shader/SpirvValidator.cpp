#include "platform/gpu/shader/SpirvValidator.h"

#include <spirv-tools/libspirv.hpp>

#include <algorithm>

namespace Kiv::GpuShader
{

bool SpirvValidator::Validate(const std::vector<uint32_t>& words, std::string* error)
{
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string first;
    tools.SetMessageConsumer(
        [&first](spv_message_level_t level, const char*, const spv_position_t& position, const char* message)
        {
            if (first.empty() && level <= SPV_MSG_ERROR)
            {
                first = "word " + std::to_string(position.index) + ": " + message;
            }
        });
    spvtools::ValidatorOptions options;
    options.SetRelaxBlockLayout(true);
    // Readers size their tables by the id bound: a valid module names each id in an instruction of at
    // least two words, so a bound far beyond the word count only makes them allocate for nothing.
    const size_t bound = std::max<size_t>(words.size(), 64);
    options.SetUniversalLimit(spv_validator_limit_max_id_bound,
                              static_cast<uint32_t>(std::min<size_t>(bound, 0x3FFFFF)));
    if (tools.Validate(words.data(), words.size(), options))
    {
        return true;
    }
    if (error != nullptr)
    {
        *error = "the SPIR-V code is not valid (" + (first.empty() ? std::string("no message") : first) + ")";
    }
    return false;
}

}  // namespace Kiv::GpuShader
