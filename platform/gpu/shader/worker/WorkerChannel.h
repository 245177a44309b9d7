#pragma once
// The worker program's end of its socket to the calling process (descriptor 3): whole frames sent and
// received, blocking. The worker has nothing to do without its caller, so any failure here ends the
// worker's use of the channel.
#include <vector>

#include "platform/gpu/shader/ShaderWorkerFrames.h"

namespace Kiv::GpuShader
{

class WorkerChannel
{
public:
    explicit WorkerChannel(int fd) : fd_(fd) {}

    // False when the caller has gone (the socket is closed) or the write fails.
    bool Send(const std::vector<uint8_t>& frame);
    // Waits for the next frame; false when the caller has closed the socket or sent what is no frame.
    bool Receive(WorkerFrame* frame);

private:
    int fd_;
    ShaderWorkerFrames frames_;
};

}  // namespace Kiv::GpuShader
