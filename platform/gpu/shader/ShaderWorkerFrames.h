#pragma once
// Splits the byte stream between the HLSL compiler and its worker into frames: a u32 message type, a u32
// payload size (little endian) and the payload. Bytes arrive in pieces of any size; a frame is handed out
// once it is whole. A payload larger than MaxPayload marks the stream as broken rather than being
// buffered.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/shader/ShaderWorkerMessages.h"

namespace Kiv::GpuShader
{

struct WorkerFrame
{
    WorkerMessage type = WorkerMessage::CompileRequest;
    std::vector<uint8_t> payload;
};

class ShaderWorkerFrames
{
public:
    static constexpr uint32_t MaxPayload = 256u << 20;
    static constexpr size_t HeaderSize = 8;

    enum class Next
    {
        Frame,     // frame holds the next frame
        NeedMore,  // no whole frame yet
        Broken,    // the stream holds no frame the protocol knows
    };

    // The frame of one message, header included.
    static std::vector<uint8_t> Encode(WorkerMessage type, const std::vector<uint8_t>& payload);

    void Append(const uint8_t* data, size_t size);
    Next Take(WorkerFrame* frame);

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;  // bytes of buffer_ already handed out
};

}  // namespace Kiv::GpuShader
