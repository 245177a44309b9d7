#include "engine/script/NodeGraphObject.h"

#include <atomic>
#include <utility>

namespace
{
// Graph objects are built by one thread at a time; the counter is atomic only so that graphs built on
// different threads (tests, the level loader) can never share an id.
std::atomic<std::int32_t> nextId{0};
}  // namespace

NodeGraphObject::NodeGraphObject() : id(nextId.fetch_add(1, std::memory_order_relaxed)) {}

NodeGraphObject::NodeGraphObject(NodeGraphObject&& other) noexcept : id(std::exchange(other.id, -1)) {}

NodeGraphObject& NodeGraphObject::operator=(NodeGraphObject&& other) noexcept
{
    if (this != &other)
    {
        id = std::exchange(other.id, -1);
    }
    return *this;
}
