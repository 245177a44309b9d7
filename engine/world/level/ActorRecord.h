#pragma once
#include <memory>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/world/ActorArchetype.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/RecordMemoryAnchor.h"

// One actor of a level file. A copy shares the component records with its source; a record lives as long
// as an actor record (or a component that kept it) holds it. The level reader keeps the actor's lists in
// the level's record memory, which the anchor keeps alive; a record made anywhere else (and any copy) uses
// the ordinary heap.
struct ActorRecord
{
    ActorRecord() = default;
    // Lists in the allocator's memory, which `memory` owns.
    ActorRecord(std::shared_ptr<const void> memory, const std::pmr::polymorphic_allocator<>& allocator)
        : anchor(std::move(memory)), tags(allocator), components(allocator)
    {
    }

    RecordMemoryAnchor anchor;  // declared first, so it lets go of the memory after the lists are gone
    std::string name;
    ActorArchetype archetype = ActorArchetype::None;
    CommonUtilities::Matrix4x4<float> transform;  // in engine axes
    RecordTextList tags;
    std::pmr::vector<std::shared_ptr<ComponentRecord>> components;
};
