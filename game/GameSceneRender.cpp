#include <algorithm>
#include <cmath>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Light.h"
#include "engine/render/vfx/MeshVFXEntry.h"
#include "engine/render/vfx/ParticleEntry.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/Octree.h"
#include "engine/world/Scene.h"
#include "engine/world/TagRegistry.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/objects/CloudCardComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
// Dying enemies and breaking chests fade out over four seconds; the fade is not clamped.
constexpr float FadeSeconds = 4.0f;
const std::string DontCullTag = "dontcull";
const std::string NavMeshTag = "navmesh";
}  // namespace

RenderEntry* Game::NextRenderEntry(RenderEntry* table, RenderList& list)
{
    if (list.entryCount == MaxRenderEntries)
    {
        if (!renderTableFullLogged)
        {
            renderTableFullLogged = true;
            KIV_LOG_WARN("More than {} meshes to draw: the rest are left out", MaxRenderEntries);
        }
        return nullptr;
    }
    RenderEntry& entry = table[list.entryCount++];
    entry = RenderEntry{};
    return &entry;
}

bool Game::AppendMeshEntry(RenderEntry* table, RenderList& list, Actor& actor, MeshComponent& mesh,
                           bool withFrameState, const CameraCollisionComponent* seeThrough)
{
    RenderEntry* entry = NextRenderEntry(table, list);
    if (entry == nullptr)
    {
        return false;
    }
    // The renderer's entry: the actor's id is its object id, the fade its object parameter.
    entry->mesh = mesh.GetMesh().get();
    entry->batchKeys = &mesh.renderKeys;
    entry->worldTransform = actor.transform;
    entry->materials = &mesh.GetMaterials();
    entry->renderFlags = mesh.renderFlags;
    entry->objectId = actor.id;
    if (!withFrameState)
    {
        return true;
    }
    if (seeThrough != nullptr)
    {
        // What the camera sees through keeps the other end of the pattern from the player's fade, so that a
        // fading player behind it still shows.
        entry->screenDoorOpacity = seeThrough->SeeThroughOpacity(&actor);
        entry->screenDoorReversed = entry->screenDoorOpacity < 1.0f && &actor != seeThrough->myTarget;
    }
    // An animated actor is drawn with its animator's palette, which stays put until the frame is recorded.
    if (const Kiv::AnimatorComponent* animator = actor.GetComponent<Kiv::AnimatorComponent>())
    {
        entry->skinned = true;
        entry->skinningPalette = animator->GetBoneTransforms().data();
    }
    if (const AIBehaviourCore* brain = actor.GetComponent<AIBehaviourCore>())
    {
        entry->objectParameter = (FadeSeconds - brain->deathTimer) * 0.25f;
    }
    else if (const ChestComponent* chest = actor.GetComponent<ChestComponent>();
             chest != nullptr && chest->fading)
    {
        entry->objectParameter = (FadeSeconds - std::fabs(chest->fadeTimer)) * 0.25f;
    }
    return true;
}

void Game::AppendEffects(RenderList& list)
{
    const auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
    if (effects == nullptr)
    {
        return;
    }
    // What the player carries (every effect that keeps to its body or a socket of it: the thruster, the
    // glide's ribbons, the charge's aura, the stun's stars, ...) goes with its body: left out while the
    // camera's fade leaves out any of the player, which no screen door can do for an effect's particles.
    const PlayerStateComponent* carrier = nullptr;
    if (const auto* collision =
            cameraActor != nullptr ? cameraActor->GetComponent<CameraCollisionComponent>() : nullptr;
        collision != nullptr && playerActor != nullptr && collision->SeeThroughOpacity(playerActor) < 1.0f)
    {
        carrier = playerActor->GetComponent<PlayerStateComponent>();
    }
    for (const Kiv::VFXActor* effect : effects->GetActive())
    {
        if (carrier != nullptr && carrier->Carries(effect))
        {
            continue;
        }
        for (const std::shared_ptr<Kiv::MeshVFXEntry>& group : effect->GetMeshGroups())
        {
            if (group == nullptr || (!group->visible && !effect->IsLooping()))
            {
                continue;
            }
            RenderEntry* entry = NextRenderEntry(renderEntries.get(), list);
            if (entry == nullptr)
            {
                return;
            }
            // The group's progress through its window drives the effect shaders.
            entry->mesh = group->mesh.get();
            entry->batchKeys = &group->renderKeys;
            entry->worldTransform = group->localTransform * effect->transform;
            entry->materials = &group->materials;
            entry->renderFlags = group->renderFlags;
            entry->objectId = effect->id;
            entry->effectActive = true;
            entry->effectValueA = group->progress;
            entry->effectValueB = 1.0f;
        }
        for (const std::shared_ptr<Kiv::ParticleEntry>& particles : effect->GetParticleSystems())
        {
            if (particles != nullptr && particles->component != nullptr)
            {
                list.particleSystems.push_back(particles->component.get());
            }
        }
    }
}

void Game::RenderScene(GraphicsCommandList& commandList)
{
    RenderList& list = frameRenderList;
    list.entries = renderEntries.get();
    list.entryCount = 0;
    list.lights.clear();
    list.particleSystems.clear();
    list.playerObjectId = 0;
    list.health = 0.0f;
    list.mana = 0.0f;
    if (cameraActor == nullptr || activeCamera == nullptr)
    {
        return;
    }
    const CameraComponent* camera = cameraActor->GetComponent<CameraComponent>();
    const CommonUtilities::Frustum<float> frustum = camera->GetFrustum();

    // The static level geometry the octree finds in view, then the moving actors the scene update saw in
    // view; the listed flag keeps every actor to one entry.
    for (Actor* actor : scene->GetActors())
    {
        actor->renderQueued = 0;
    }
    frameCandidates.clear();
    if (const std::shared_ptr<Octree>& octree = scene->GetOctree())
    {
        octree->GetRoot().CollectVisible(frustum, frameCandidates);
    }
    for (Actor* actor : scene->GetActors())
    {
        if (!actor->isStatic && actor->inView != 0)
        {
            frameCandidates.push_back(actor);
        }
    }

    const std::uint32_t dontCull = Kiv::TagRegistry::Get().Find(DontCullTag);
    // The thin things the orbit camera looks through to see the player.
    const auto* seeThrough = cameraActor->GetComponent<CameraCollisionComponent>();
    for (Actor* actor : frameCandidates)
    {
        if (actor == nullptr || actor->renderQueued != 0)
        {
            continue;
        }
        actor->renderQueued = 1;
        if (!actor->IsActive() || actor->visible == 0)
        {
            continue;
        }
        if (MeshComponent* mesh = actor->GetComponent<MeshComponent>())
        {
            if (mesh->GetMesh() != nullptr && !actor->isStatic && !actor->HasTagNumber(dontCull) &&
                !IntersectsFrustum(frustum, mesh->GetWorldBounds()))
            {
                continue;  // out of view: no entry, light or particles
            }
            AppendMeshEntry(renderEntries.get(), list, *actor, *mesh, true, seeThrough);
        }
        if (LightComponent* light = actor->GetComponent<LightComponent>())
        {
            if (Light* placed = light->UpdateLight())
            {
                list.lights.push_back(placed);
            }
        }
        if (ParticleSystemComponent* particles = actor->GetComponent<ParticleSystemComponent>())
        {
            list.particleSystems.push_back(particles);
        }
    }
    AppendEffects(list);

    // Directional lights first, then the nearest to the player; the renderer takes eight.
    const std::vector<Actor*>* players = scene->FindTagList("player");
    Actor* player = players != nullptr && !players->empty() ? players->front() : nullptr;
    const CommonUtilities::Vector4<float> playerPosition =
        player != nullptr ? player->transform.GetRow(3)
                          : CommonUtilities::Vector4<float>{0.0f, 0.0f, 0.0f, 1.0f};
    const CommonUtilities::Vector3<float> at{playerPosition.x, playerPosition.y, playerPosition.z};
    std::stable_sort(list.lights.begin(), list.lights.end(),
                     [&at](const Light* a, const Light* b)
                     {
                         const bool aDirectional = a->GetType() == LightType::Directional;
                         const bool bDirectional = b->GetType() == LightType::Directional;
                         if (aDirectional || bDirectional)
                         {
                             return aDirectional && !bDirectional;
                         }
                         return (a->GetTransform().GetPosition() - at).LengthSqr() <
                                (b->GetTransform().GetPosition() - at).LengthSqr();
                     });
    if (list.lights.size() > MaxFrameLights)
    {
        list.lights.resize(MaxFrameLights);
    }
    if (player != nullptr)
    {
        if (const PlayerStateComponent* state = player->GetComponent<PlayerStateComponent>())
        {
            list.health = static_cast<float>(state->GetCurrent().health);
        }
    }

    // The view is the active camera's; culling and projection are always the level camera's.
    GraphicsEngine::GetInstance().RenderFrame(
        commandList, activeCamera->transform, camera->GetProjection().GetProjection(),
        camera->GetProjection().GetInverseProjection(), list, playerPosition, 0.0f);
}

void Game::OnLevelLoaded()
{
    RenderList& list = bakeRenderList;
    if (!bakeEntries)
    {
        bakeEntries = std::make_unique<RenderEntry[]>(MaxRenderEntries);
    }
    list.entries = bakeEntries.get();
    list.entryCount = 0;
    list.lights.clear();
    list.particleSystems.clear();
    if (sunLightActor != nullptr)
    {
        if (Light* sun = sunLightActor->GetComponent<LightComponent>()->UpdateLight())
        {
            list.lights.push_back(sun);
        }
    }
    bakeCandidates.clear();
    const std::uint32_t dontCull = Kiv::TagRegistry::Get().Find(DontCullTag);
    const std::uint32_t navMesh = Kiv::TagRegistry::Get().Find(NavMeshTag);
    for (Actor* actor : scene->GetActors())
    {
        if (actor->isStatic || actor->HasTagNumber(dontCull))
        {
            bakeCandidates.push_back(actor);
        }
    }
    for (Actor* actor : bakeCandidates)
    {
        if (!actor->IsActive() || actor->HasTagNumber(navMesh) ||
            actor->GetComponent<CloudCardComponent>() != nullptr)
        {
            continue;
        }
        MeshComponent* mesh = actor->GetComponent<MeshComponent>();
        if (mesh == nullptr || mesh->GetMesh() == nullptr)
        {
            continue;
        }
        if (!AppendMeshEntry(bakeEntries.get(), list, *actor, *mesh, false))
        {
            break;
        }
    }
    GraphicsEngine::GetInstance().BakeShadows(list);
    levelPrepared = true;
    KIV_LOG_INFO("Level {} running", Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelName());
}
