/*
 * Turns a built navigation graph into a drawable actor. Vertices and indices are copied out of the
 * graph into a new mesh, so the graph itself is only read. The material is loaded before the scene
 * is touched, which is what lets a failure return null without anything to undo.
 */
#include "engine/world/level/NavMeshActor.h"

#include <exception>
#include <memory>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/Logging.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RandomFloat.h"
#include "engine/render/RenderFlag.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"

namespace
{
// False both when the engine refuses the file and when reading it throws a standard exception, so
// the caller has one failure to handle.
bool LoadDefaultMaterial(Material& material)
{
    const std::string path = ResolveAssetPath("Materials/M_Default.json").string();
    try
    {
        return GraphicsEngine::GetInstance().LoadMaterial(path, material);
    }
    catch (const std::exception& e)
    {
        // This runs on the level-loading thread: a broken material file loses the actor, not the game.
        KIV_LOG_ERROR("The default material {} could not be read: {}", path, e.what());
        return false;
    }
}
}  // namespace

Actor* CreateNavMeshActor(const NavigationGraph& graph, const CommonUtilities::Vector3<float>& position,
                          Scene* scene)
{
    // One mesh vertex per graph vertex, in the same order, so the nodes' vertex indices can be
    // used below unchanged.
    std::vector<MeshVertex> vertices(graph.vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        MeshVertex& vertex = vertices[i];
        vertex.position[0] = graph.vertices[i].x;
        vertex.position[1] = graph.vertices[i].y;
        vertex.position[2] = graph.vertices[i].z;
        vertex.position[3] = 1.0f;
        // Drawn in this order: red, green, blue.
        vertex.colour[0] = RandomFloat(0.0f, 1.0f);
        vertex.colour[1] = RandomFloat(0.0f, 1.0f);
        vertex.colour[2] = RandomFloat(0.0f, 1.0f);
        vertex.colour[3] = 1.0f;
    }
    std::vector<std::uint32_t> indices;
    for (const auto& node : graph.nodes)
    {
        for (const std::int32_t index : node->vertexIndices)
        {
            indices.push_back(static_cast<std::uint32_t>(index));
        }
    }
    // A single submesh spans all vertices and indices, so material slot 0 covers the whole
    // surface.
    std::vector<Submesh> submeshes{Submesh{0, 0, static_cast<std::uint32_t>(vertices.size()),
                                           static_cast<std::uint32_t>(indices.size()), 0}};
    auto mesh = std::make_shared<Mesh>();
    mesh->Init("navMesh", submeshes, vertices, indices);

    auto actor = std::make_unique<Actor>();
    MeshComponent* component = actor->EmplaceComponent<MeshComponent>(mesh);
    auto material = std::make_shared<Material>();
    if (!LoadDefaultMaterial(*material))
    {
        return nullptr;  // the actor and its mesh go with it
    }
    component->SetMaterial(0, material);
    component->renderFlags |= RenderFlag::IgnoreShadowPass;
    // Only the actor is raised, not the vertices: for position (0, 0, 0) it sits at (0, 10, 0)
    // while the graph's own coordinates stay put.
    actor->transform.SetPosition(position + CommonUtilities::Vector3<float>{0.0f, 10.0f, 0.0f});
    actor->SetActive(true);
    actor->AddTag("navmesh");
    // Ownership passes to the scene here; the returned pointer is for access, not for deleting.
    Actor* added = actor.release();
    scene->AddActor(added);
    return added;
}
