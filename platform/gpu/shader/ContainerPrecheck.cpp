#include "platform/gpu/shader/ContainerPrecheck.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/SpirvValidator.h"
#include "platform/os/RegularFile.h"

namespace Kiv::GpuShader
{
namespace
{

bool CheckFile(const std::filesystem::path& file)
{
    // Read as the loader reads it: only a regular file of bounded size, checked on the opened descriptor.
    std::string bytes;
    std::string why;
    if (!Platform::ReadRegularFile(file, CompiledShader::MaxFileBytes, bytes, why))
    {
        return false;
    }
    const std::optional<CompiledShader> container = CompiledShader::Parse(bytes.data(), bytes.size());
    // The translation to GLSL is remembered as well: after validation it is the rest of what loading a
    // container costs the loader's thread.
    return container.has_value() && SpirvValidator::Validate(container->spirv, nullptr) &&
           GlslTranslator::Translate(*container).ok;
}

// No exception leaves a worker: a file that cannot be checked counts as failed.
bool CheckFileNoThrow(const std::filesystem::path& file) noexcept
{
    try
    {
        return CheckFile(file);
    }
    catch (...)
    {
        return false;
    }
}

}  // namespace

size_t ContainerPrecheck::Run(const std::vector<std::filesystem::path>& files, unsigned threads)
{
    std::atomic<size_t> next{0};
    std::atomic<size_t> passed{0};
    auto work = [&]() noexcept
    {
        for (size_t i = next++; i < files.size(); i = next++)
        {
            if (CheckFileNoThrow(files[i]))
            {
                ++passed;
            }
        }
    };
    const size_t helpers =
        std::min<size_t>(std::max(threads, 1u) - 1, files.size() > 1 ? files.size() - 1 : 0);
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    try
    {
        for (size_t i = 0; i < helpers; ++i)
        {
            workers.emplace_back(work);
        }
    }
    catch (const std::system_error&)
    {
        // No more threads to be had: those started and this one share the files.
    }
    work();
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    return passed;
}

}  // namespace Kiv::GpuShader
