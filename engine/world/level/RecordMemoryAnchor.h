#pragma once
#include <memory>
#include <utility>

// Keeps alive the memory that a record's lists were built in. The lists keep their memory for life (their
// allocator never changes, not even when another record is assigned to them), so an anchor keeps its memory
// when assigned to; a copy or a move shares it (a moved-from record's lists may still be in it).
class RecordMemoryAnchor
{
public:
    RecordMemoryAnchor() = default;
    explicit RecordMemoryAnchor(std::shared_ptr<const void> memory) : memory(std::move(memory)) {}
    RecordMemoryAnchor(const RecordMemoryAnchor&) = default;
    RecordMemoryAnchor(RecordMemoryAnchor&& other) noexcept : memory(other.memory) {}
    RecordMemoryAnchor& operator=(const RecordMemoryAnchor&) noexcept { return *this; }
    RecordMemoryAnchor& operator=(RecordMemoryAnchor&&) noexcept { return *this; }
    ~RecordMemoryAnchor() = default;

    // What the anchor keeps alive (null for records whose lists use the ordinary heap).
    const std::shared_ptr<const void>& Memory() const { return memory; }

private:
    std::shared_ptr<const void> memory;
};
