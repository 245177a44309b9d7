/*
 * Encode builds a whole frame for sending; on the receiving side Append collects bytes and Take is
 * called until it reports NeedMore. start_ marks where the next unread frame begins in the buffer.
 */
#include "platform/gpu/shader/ShaderWorkerFrames.h"

#include "platform/gpu/shader/ByteReader.h"
#include "platform/gpu/shader/ByteWriter.h"

namespace Kiv::GpuShader
{

std::vector<uint8_t> ShaderWorkerFrames::Encode(WorkerMessage type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame;
    frame.reserve(HeaderSize + payload.size());
    ByteWriter writer(frame);
    writer.U32(static_cast<uint32_t>(type));
    // Bytes puts the u32 size ahead of the data, completing the 8-byte header: a 3-byte payload
    // makes an 11-byte frame.
    writer.Bytes(payload.data(), payload.size());
    return frame;
}

void ShaderWorkerFrames::Append(const uint8_t* data, size_t size)
{
    // Handed-out frames are dropped before the buffer grows, so it holds about one frame at a time.
    if (start_ > 0 && start_ == buffer_.size())
    {
        buffer_.clear();
        start_ = 0;
    }
    else if (start_ > 0)
    {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

ShaderWorkerFrames::Next ShaderWorkerFrames::Take(WorkerFrame* frame)
{
    ByteReader reader(buffer_.data() + start_, buffer_.size() - start_);
    uint32_t type = 0;
    uint32_t size = 0;
    if (!reader.U32(&type) || !reader.U32(&size))
    {
        return Next::NeedMore;
    }
    // Judged from the header alone, so a bad type or size is refused without waiting for its
    // payload.
    if (type < static_cast<uint32_t>(WorkerMessage::CompileRequest) ||
        type > static_cast<uint32_t>(WorkerMessage::CompileReply) || size > MaxPayload)
    {
        return Next::Broken;
    }
    const uint8_t* payload = nullptr;
    if (!reader.Bytes(size, &payload))
    {
        return Next::NeedMore;
    }
    frame->type = static_cast<WorkerMessage>(type);
    frame->payload.assign(payload, payload + size);
    // Moved only for a whole frame; after NeedMore the same header is read again.
    start_ += HeaderSize + size;
    return Next::Frame;
}

}  // namespace Kiv::GpuShader
