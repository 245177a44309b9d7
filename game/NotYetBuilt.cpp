#include "game/NotYetBuilt.h"

#include <vector>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RenderList.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/PerspectiveProjection.h"

namespace Kiv::NotYetBuilt
{

void CollectScene(const Scene& scene, std::vector<RenderEntry>& entries, std::vector<Light*>& lights)
{
    entries.clear();
    lights.clear();
    std::int32_t objectId = 0;
    for (Actor* actor : scene.GetActors())
    {
        ++objectId;
        if (actor == nullptr)
        {
            continue;
        }
        if (LightComponent* light = actor->GetComponent<LightComponent>())
        {
            if (Light* placed = light->UpdateLight())
            {
                lights.push_back(placed);
            }
        }
        MeshComponent* mesh = actor->visible != 0 ? actor->GetComponent<MeshComponent>() : nullptr;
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
        // An animated actor is drawn with its animator's palette, which stays put until the frame is
        // recorded.
        if (const AnimatorComponent* animator = actor->GetComponent<AnimatorComponent>())
        {
            entry.skinned = true;
            entry.skinningPalette = animator->GetBoneTransforms().data();
        }
    }
}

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
    // Kept from frame to frame, like the entries.
    static RenderList renderList;
    entries.clear();
    renderList.lights.clear();
    const SceneProvider* provider = ServiceRegistry::Get<SceneProvider>();
    if (provider != nullptr && provider->scene != nullptr)
    {
        CollectScene(*provider->scene, entries, renderList.lights);
    }
    renderList.entries = entries.data();
    renderList.entryCount = static_cast<std::uint32_t>(entries.size());
    graphics.RenderFrame(commandList, camera, projection.GetProjection(), projection.GetInverseProjection(),
                         renderList, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
}

}  // namespace Kiv::NotYetBuilt
