#pragma once
// The HLSL compiler's worker program (kiv_shader_worker) as a child of this process: started with
// posix_spawn, which forks no copy of a process whose other threads may hold locks; spoken to over a stream
// socket that is the worker's descriptor 3; its standard error kept in a pipe of its own, away from the
// caller's output. Every wait is bounded by a deadline and by the worker's resident memory, and a worker
// that ends or is stopped is reaped at once: none is left a zombie.
//
// The worker program is looked for beside the running executable first, then where this build wrote it,
// so that test programs and tools in other folders find it too.
//
// Not thread-safe: compiles take turns (HlslCompiler holds its lock around each).
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/shader/ShaderWorkerFrames.h"

namespace Kiv::GpuShader
{

class ShaderWorkerProcess
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Wait
    {
        Frame,       // a whole frame came
        Ended,       // the worker closed its socket: it has ended or is ending
        TimedOut,    // the deadline passed first
        OverMemory,  // the worker's resident memory passed the limit
        Broken,      // the worker sent what is no frame
    };

    ShaderWorkerProcess() = default;
    ~ShaderWorkerProcess();
    ShaderWorkerProcess(const ShaderWorkerProcess&) = delete;
    ShaderWorkerProcess& operator=(const ShaderWorkerProcess&) = delete;

    // True while a worker this process started runs. A copy of this process made by fork() does not take
    // over its parent's worker: it starts its own.
    bool Running();
    // Starts the worker; false with the reason when it is not found or cannot be started.
    bool Start(std::string* error);
    // Writes the whole frame; false when the worker has gone or does not read it before the deadline.
    bool Send(const std::vector<uint8_t>& frame, Clock::time_point deadline);
    Wait Receive(WorkerFrame* frame, Clock::time_point deadline, size_t memoryLimit);
    // Kills the worker if it still runs, reaps it and says how it ended: "crashed (signal 11, SIGSEGV)",
    // "ended with exit code 2".
    std::string Stop();
    // The first line the last worker wrote to its standard error (a sanitizer's or the C++ runtime's
    // report of its end), or nothing.
    std::string ErrorLine() const;

    // Where the worker program is: beside the running executable, else where the build wrote it; empty
    // when neither exists.
    static std::string FindProgram();

private:
    // Reads what the worker wrote to its standard error (kept up to a few kilobytes); at its end, all of it.
    void DrainErrors();
    bool OverMemoryLimit(size_t memoryLimit) const;
    void CloseDescriptors();

    pid_t pid_ = -1;
    pid_t owner_ = -1;  // the process that started the worker
    int socket_ = -1;
    int errors_ = -1;
    std::string errorText_;
    ShaderWorkerFrames frames_;
};

}  // namespace Kiv::GpuShader
