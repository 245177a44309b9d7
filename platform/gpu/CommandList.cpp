/*
 * Hands out arena memory from a row of chunks and holds the objects that commands name. Reset
 * rewinds to the first chunk, so memory from Allocate is good only until then.
 */
#include "platform/gpu/CommandList.h"

namespace Kiv::Gpu
{

namespace
{
constexpr size_t ChunkBytes = 64 * 1024;
}

void* CommandList::Allocate(size_t bytes)
{
    // Rounds up to a multiple of 16: 20 bytes take 32.
    bytes = (bytes + 15) & ~size_t(15);
    while (chunkIndex_ < chunks_.size() && chunkUsed_ + bytes > chunks_[chunkIndex_].size)
    {
        ++chunkIndex_;
        chunkUsed_ = 0;
    }
    if (chunkIndex_ == chunks_.size())
    {
        const size_t size = bytes > ChunkBytes ? bytes : ChunkBytes;
        chunks_.push_back({std::make_unique<uint8_t[]>(size), size});
        chunkUsed_ = 0;
    }
    void* out = chunks_[chunkIndex_].bytes.get() + chunkUsed_;
    chunkUsed_ += bytes;
    arenaBytes_ += bytes;
    return out;
}

void CommandList::Retain(Object* object)
{
    // Skips back-to-back repeats only, so an object may be held twice.
    if (object == nullptr || object == lastRetained_)
    {
        return;
    }
    lastRetained_ = object;
    retained_.push_back(object->shared_from_this());
}

void CommandList::Reset()
{
    commands_.clear();
    retained_.clear();
    lastRetained_ = nullptr;
    chunkIndex_ = 0;
    chunkUsed_ = 0;
    arenaBytes_ = 0;
}

}  // namespace Kiv::Gpu
