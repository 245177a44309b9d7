#pragma once
#include <cstdint>

// Base of every graph object (graph, node, pin, edge): a process-unique id taken from one counter that
// starts at 0 and is never reset, so ids are never reused. Moving transfers the id (the source keeps -1).
class NodeGraphObject
{
public:
    NodeGraphObject();
    NodeGraphObject(const NodeGraphObject&) = delete;
    NodeGraphObject& operator=(const NodeGraphObject&) = delete;
    NodeGraphObject(NodeGraphObject&& other) noexcept;
    NodeGraphObject& operator=(NodeGraphObject&& other) noexcept;
    virtual ~NodeGraphObject() = default;

    std::int32_t GetId() const { return id; }

private:
    std::int32_t id;
};
