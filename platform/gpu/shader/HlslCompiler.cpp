#include "platform/gpu/shader/HlslCompiler.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gpu/shader/ImplicitRegisters.h"
#include "platform/gpu/shader/ShaderLimits.h"
#include "platform/gpu/shader/ShaderWorkerClient.h"

namespace Kiv::GpuShader
{
namespace
{

// One compile at a time in the process: they share one worker, which compiles one source at a time. A
// compile takes milliseconds and concurrent compiles (the level loader's while the main thread's runs) are
// rare, so little is lost.
std::mutex& CompileMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by CompileMutex.
HlslCompileLimits& Limits()
{
    static HlslCompileLimits limits;
    return limits;
}

// The worker's client, guarded by CompileMutex. It is never destroyed: another thread may still compile
// while the process ends. At the end the worker is stopped and reaped, unless a compile holds it; when
// the process ends without that (or meanwhile) the worker sees its socket close and ends by itself.
ShaderWorkerClient& Client()
{
    static ShaderWorkerClient* client = []
    {
        auto* made = new ShaderWorkerClient();
        std::atexit(
            []
            {
                std::unique_lock<std::mutex> lock(CompileMutex(), std::try_to_lock);
                if (lock.owns_lock())
                {
                    Client().StopWorker();
                }
            });
        return made;
    }();
    return *client;
}

}  // namespace

HlslCompileResult HlslCompiler::Compile(std::string_view source, const std::string& sourcePath,
                                        HlslStage stage, ShaderIncludeHandler* includeHandler)
{
    if (stage == HlslStage::Hull || stage == HlslStage::Domain)
    {
        HlslCompileResult result;
        result.diagnostics = sourcePath + "(1,1): error X3000: the " + std::string(StageShortName(stage)) +
                             " stage cannot be compiled here\n";
        return result;
    }
    HlslCompileResult result;
    {
        const std::lock_guard<std::mutex> lock(CompileMutex());
        result = Client().Compile(source, sourcePath, stage, includeHandler, Limits());
    }
    // The front end takes sizes that no Direct3D 11 device runs (a constant buffer or a temporary array of
    // millions of registers), and a driver handed them spends minutes on them: they fail here, as they do
    // for Direct3D's own compiler.
    if (result.ok)
    {
        ImplicitRegisters::Assign(&result.shader.spirv);
        if (const std::optional<std::string> refusal =
                ShaderLimits::Check(result.shader.spirv, result.tables))
        {
            result.ok = false;
            result.shader = CompiledShader{};
            result.diagnostics += sourcePath + "(1,1): error X3000: " + *refusal + '\n';
        }
    }
    return result;
}

HlslCompileLimits HlslCompiler::SetLimits(const HlslCompileLimits& limits)
{
    const std::lock_guard<std::mutex> lock(CompileMutex());
    const HlslCompileLimits before = Limits();
    Limits() = limits;
    return before;
}

}  // namespace Kiv::GpuShader
