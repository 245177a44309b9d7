/*
 * Moves whole frames over a blocking socket. Send loops until the last byte is written; Receive
 * feeds what arrives to frames_, which keeps partial frames between calls.
 */
#include "platform/gpu/shader/worker/WorkerChannel.h"

#include <sys/socket.h>

#include <cerrno>

namespace Kiv::GpuShader
{

bool WorkerChannel::Send(const std::vector<uint8_t>& frame)
{
    size_t sent = 0;
    while (sent < frame.size())
    {
        // No SIGPIPE when the caller has gone: the error says so.
        const ssize_t count = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            return false;
        }
        // The socket may take only part of a frame, so the next round goes on from here.
        sent += static_cast<size_t>(count);
    }
    return true;
}

bool WorkerChannel::Receive(WorkerFrame* frame)
{
    while (true)
    {
        // Buffered bytes are tried before the socket: one recv may have brought several frames,
        // and waiting first could block with a frame already held.
        switch (frames_.Take(frame))
        {
            case ShaderWorkerFrames::Next::Frame:
                return true;
            case ShaderWorkerFrames::Next::Broken:
                return false;
            case ShaderWorkerFrames::Next::NeedMore:
                break;
        }
        uint8_t buffer[65536];
        const ssize_t count = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            return false;
        }
        frames_.Append(buffer, static_cast<size_t>(count));
    }
}

}  // namespace Kiv::GpuShader
