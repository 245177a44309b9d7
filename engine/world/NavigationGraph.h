#pragma once
#include <memory>
#include <vector>

#include "engine/world/KivG_Node.h"

class Actor;

// The level's navigation graph, owned by the scene. Building it from an imported navigation mesh comes
// with the gameplay layer and the model importer.
class NavigationGraph
{
public:
    Actor* navMeshActor = nullptr;  // shown by the scene every frame once the level manager made it
    std::vector<float> vertices;    // three floats a vertex, in graph axes
    std::vector<std::shared_ptr<KivG_Node>> nodes;
};
