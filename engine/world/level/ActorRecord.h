#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/world/ActorArchetype.h"
#include "engine/world/level/ComponentRecords.h"

// One actor of a level file. A copy shares the component records with its source; a record lives as long
// as an actor record (or a component that kept it) holds it.
struct ActorRecord
{
    std::string name;
    ActorArchetype archetype = ActorArchetype::None;
    CommonUtilities::Matrix4x4<float> transform;  // in engine axes
    std::vector<std::string> tags;
    std::vector<std::shared_ptr<ComponentRecord>> components;
};
