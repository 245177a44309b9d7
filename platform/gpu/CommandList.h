#pragma once
// Commands recorded by a deferred context. Executing the list on the immediate context replays them from
// Direct3D's default state. The list owns copies of every byte it needs (mapped data, annotation texts)
// and holds every object it names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/Command.h"
#include "platform/gpu/Object.h"

namespace Kiv::Gpu
{

class CommandList
{
public:
    const std::vector<Command>& Commands() const { return commands_; }
    size_t RetainedObjectCount() const { return retained_.size(); }
    size_t ArenaBytes() const { return arenaBytes_; }

    // Name for debuggers and tests. A recycled list keeps the text's storage, so renaming it each frame
    // with a name of the same length does not allocate.
    void SetDebugName(std::string_view name) { debugName_.assign(name); }
    const std::string& DebugName() const { return debugName_; }

private:
    friend class DeviceContext;

    void* Allocate(size_t bytes);
    void Retain(Object* object);
    // Empties the list but keeps its memory, so that a recycled list records without allocating.
    void Reset();

    struct Chunk
    {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };

    std::vector<Command> commands_;
    std::vector<std::shared_ptr<Object>> retained_;
    Object* lastRetained_ = nullptr;
    std::vector<Chunk> chunks_;
    size_t chunkIndex_ = 0;
    size_t chunkUsed_ = 0;
    size_t arenaBytes_ = 0;
    std::string debugName_;
};

}  // namespace Kiv::Gpu
