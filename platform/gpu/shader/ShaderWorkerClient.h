#pragma once
// One compile through the worker program: the source and its options go to the worker, its include
// requests are answered here (WorkerIncludeServer), and its reply becomes the result. A worker that
// crashes, ends, passes the time or memory limit or answers what cannot be read makes a failed compile
// whose message names the source and what happened; the worker is then reaped and the next compile starts
// a new one. The worker is kept between compiles, so its start-up is paid once.
//
// Not thread-safe: HlslCompiler holds its lock around each compile.
#include <string>
#include <string_view>

#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderWorkerProcess.h"

namespace Kiv::GpuShader
{

class ShaderWorkerClient
{
public:
    HlslCompileResult Compile(std::string_view source, const std::string& sourcePath, HlslStage stage,
                              ShaderIncludeHandler* includeHandler, const HlslCompileLimits& limits);
    // Stops and reaps the worker, if one runs (at the end of the process).
    void StopWorker() { process_.Stop(); }

private:
    ShaderWorkerProcess process_;
};

}  // namespace Kiv::GpuShader
