#pragma once
#include "engine/core/math/Vector3.h"

class Actor;
class NavigationGraph;
class Scene;

// The actor that shows the level's walkable surface: one mesh "navMesh" made from the navigation graph (a
// random colour per vertex, the nodes' polygons as triangles) with the default material, kept out of the
// shadow maps, placed at position + (0, 10, 0), tagged "navmesh" and added to the scene. Null, with nothing
// added and nothing left behind, when the default material cannot be loaded.
Actor* CreateNavMeshActor(const NavigationGraph& graph, const CommonUtilities::Vector3<float>& position,
                          Scene* scene);
