#include "game/NotYetBuilt.h"

#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RenderList.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/PerspectiveProjection.h"

namespace Kiv::NotYetBuilt
{

void RenderScene(GraphicsCommandList& commandList)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (!graphics.IsInitialized())
    {
        return;
    }
    const GraphicsEngine::ClientSize client = graphics.GetClientSize();
    if (client.width == 0 || client.height == 0)
    {
        return;
    }
    // Kept from frame to frame, so that a frame allocates nothing once the scene's size is reached.
    static std::vector<RenderEntry> entries;
    entries.clear();

    CommonUtilities::Matrix4x4<float> camera;
    PerspectiveProjection projection(57.3f, 1.0f, 350000.0f, client.width, client.height);
    Actor* cameraActor = FindFirstActorWithTag("camera");
    if (cameraActor != nullptr)
    {
        camera = cameraActor->transform;
        if (const CameraComponent* component = cameraActor->GetComponent<CameraComponent>())
        {
            projection = component->GetProjection();
        }
    }
    const SceneProvider* provider = ServiceRegistry::Get<SceneProvider>();
    if (provider != nullptr && provider->scene != nullptr)
    {
        std::int32_t objectId = 0;
        for (Actor* actor : provider->scene->GetActors())
        {
            ++objectId;
            MeshComponent* mesh =
                actor != nullptr && actor->visible != 0 ? actor->GetComponent<MeshComponent>() : nullptr;
            if (mesh == nullptr || mesh->GetMesh() == nullptr)
            {
                continue;
            }
            RenderEntry& entry = entries.emplace_back();
            entry.mesh = mesh->GetMesh().get();
            entry.batchKeys = &mesh->renderKeys;
            entry.worldTransform = actor->transform;
            entry.materials = &mesh->GetMaterials();
            entry.renderFlags = mesh->renderFlags;
            entry.objectId = objectId;
        }
    }
    RenderList renderList;
    renderList.entries = entries.data();
    renderList.entryCount = static_cast<std::uint32_t>(entries.size());
    graphics.RenderFrame(commandList, camera, projection.GetProjection(), projection.GetInverseProjection(),
                         renderList, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
}

}  // namespace Kiv::NotYetBuilt
