// LevelLoader::SpawnLevelActors: level records to live actors.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/FastMath.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/MeshVFXComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/AnimationGymRules.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LoadCancel.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// Characters and pickups are drawn without the dithering their materials may do.
void TurnDitheringOff(Actor& actor)
{
    if (MeshComponent* mesh = actor.GetComponent<MeshComponent>())
    {
        for (const std::shared_ptr<Material>& material : mesh->GetMaterials())
        {
            if (material != nullptr)
            {
                material->SetUint("ShouldDither", 0);
            }
        }
    }
}

// The tag tests made for every static-mesh record. A "player" actor only loses its dithering here: its
// components come from the tag rules alone, never a second set.
void ApplyStaticMeshRules(Actor& actor)
{
    if (actor.HasTag("player") || actor.HasTag("spike"))
    {
        TurnDitheringOff(actor);
    }
    if (actor.HasTag("collectible"))
    {
        TurnDitheringOff(actor);
    }
    if (actor.HasTag("crewmatePod"))
    {
        TurnDitheringOff(actor);
    }
    if (actor.HasTag("hiddenplatform"))
    {
        actor.SetActive(false);  // the game shows it later
    }
}

// The tag tests made for every skeletal-mesh record: the animator files its animator plays, and dithering
// off for characters and chests. Each test applies when its tag is present; only the three kinds of enemy
// exclude each other (attacking, then fleeing, then static).
void ApplySkeletalMeshRules(Actor& actor, Kiv::AnimatorComponent& animator, std::string_view meshName)
{
    if (actor.HasTag("player"))
    {
        animator.LoadAnimatorByName(meshName);
        TurnDitheringOff(actor);
    }
    if (actor.HasTag("chest"))
    {
        animator.LoadAnimatorByName(meshName);
        TurnDitheringOff(actor);
    }
    if (actor.HasTag("animation_gym"))
    {
        actor.isStatic = false;
        const AnimationGymChoice choice = ChooseAnimationGymAnimators(actor);
        for (const std::string& file : choice.animatorFiles)
        {
            animator.LoadAnimator(file, true);
        }
        if (choice.rises)
        {
            actor.transform.SetPosition(actor.transform.GetPosition() + Vec3{0.0f, 100.0f, 0.0f});
        }
    }
    if (actor.HasTag("crewmateship"))
    {
        animator.LoadAnimator("Animations/AnimatorJSONs/ShipCrewmate/ShipCrewmate_Animator.json", true);
    }
    if (actor.HasTag("crewmate"))
    {
        TurnDitheringOff(actor);
        animator.LoadAnimatorByName(meshName);
    }
    if (actor.HasTag("attackingenemy"))
    {
        animator.LoadAnimatorByName(meshName);
        TurnDitheringOff(actor);
    }
    else if (actor.HasTag("fleeingenemy"))
    {
        animator.LoadAnimatorByName("SK_CH_FleeingEnemy");
        TurnDitheringOff(actor);
    }
    else if (actor.HasTag("staticenemy"))
    {
        // The static enemy gets the same enemy animation component as the others, which plays its facing,
        // strikes and death on this animator: without it the enemy would strike frozen in its bind pose.
        animator.LoadAnimatorByName(meshName);
        TurnDitheringOff(actor);
    }
}

void Widen(BoxBounds& bounds, const BoxBounds& box)
{
    bounds.min = {std::min(bounds.min.x, box.min.x), std::min(bounds.min.y, box.min.y),
                  std::min(bounds.min.z, box.min.z)};
    bounds.max = {std::max(bounds.max.x, box.max.x), std::max(bounds.max.y, box.max.y),
                  std::max(bounds.max.z, box.max.z)};
}

float RowLength(const CommonUtilities::Matrix4x4<float>& m, int row)
{
    return CommonUtilities::FastSqrt(m(row, 0) * m(row, 0) + m(row, 1) * m(row, 1) + m(row, 2) * m(row, 2));
}

// One component record by its kind; the static flag as each kind leaves it.
void AddComponent(Actor& actor, const ComponentRecord& record, BoxBounds& levelBounds)
{
    switch (record.kind)
    {
        case StaticMeshKind:
        {
            actor.isStatic = false;
            MeshComponent* mesh = actor.AddComponent<MeshComponent>(record);
            if (mesh->GetMesh() != nullptr)
            {
                Widen(levelBounds, mesh->GetWorldBounds());
            }
            ApplyStaticMeshRules(actor);
            break;
        }
        case SkeletalMeshKind:
        {
            actor.AddComponent<MeshComponent>(record);
            // The animator binds to the skeleton of the actor's (first) mesh component.
            auto* animator = actor.AddComponent<Kiv::AnimatorComponent>();
            const auto* mesh = dynamic_cast<const MeshComponentRecord*>(&record);
            ApplySkeletalMeshRules(actor, *animator,
                                   mesh != nullptr ? std::string_view(mesh->mesh) : std::string_view());
            break;
        }
        case PointLightKind:
        case SpotLightKind:
        {
            actor.isStatic = false;
            if (Light* light = actor.AddComponent<LightComponent>(record)->UpdateLight())
            {
                light->SetCastsShadow(false);
            }
            break;
        }
        case DirectionalLightKind:
            actor.isStatic = false;
            actor.AddComponent<LightComponent>(record)->UpdateLight();
            break;
        case ParticleSystemKind:
            actor.isStatic = false;
            actor.AddComponent<ParticleSystemComponent>(record);
            break;
        case PhysXBodyKind:
        {
            const auto* body = dynamic_cast<const PhysXComponentRecord*>(&record);
            actor.isStatic = body != nullptr && body->actorType == PhysXActorType::Static;
            actor.AddComponent<RigidBodyComponent>(record);
            break;
        }
        case NodeScriptKind:
            actor.isStatic = false;
            actor.AddComponent<NodeScriptComponent>(record);
            break;
        case VisualEffectKind:
            actor.isStatic = false;
            actor.AddComponent<MeshVFXComponent>(record);
            break;
        default:
            break;
    }
}
}  // namespace

bool LevelLoader::SpawnLevelActors(const std::vector<ActorRecord>& records, Scene* scene, const bool* cancel)
{
    if (records.empty() || Kiv::IsLoadCancelled(cancel) || scene == nullptr)
    {
        return false;
    }
    if (auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>())
    {
        provider->scene = scene;
    }
    levelBounds = BoxBounds{};
    const Kiv::GameplayHooks& hooks = Kiv::GetGameplayHooks();

    for (const ActorRecord& record : records)
    {
        if (Kiv::IsLoadCancelled(cancel))
        {
            return false;
        }
        if (record.archetype == ActorArchetype::TextRenderActor)
        {
            continue;  // its label was made when the file was read
        }
        auto actor = std::make_unique<Actor>();
        actor->transform = record.transform;
        actor->scale = {RowLength(record.transform, 0), RowLength(record.transform, 1),
                        RowLength(record.transform, 2)};
        actor->archetype = record.archetype;
        actor->SetTags(std::vector<std::string>(record.tags.begin(), record.tags.end()));
        // The actor is in the scene's tag lists from here on; until the scene owns it, dropping it must take
        // it out of them again.
        auto drop = [scene, &actor]
        {
            scene->RemoveActorFromTags(actor.get());
            actor.reset();
            return false;
        };
        if (hooks.applyTagRules != nullptr)
        {
            hooks.applyTagRules(*actor);
        }
        if (Kiv::IsLoadCancelled(cancel))
        {
            return drop();
        }
        for (const std::shared_ptr<ComponentRecord>& component : record.components)
        {
            if (Kiv::IsLoadCancelled(cancel))
            {
                return drop();
            }
            if (component != nullptr)
            {
                AddComponent(*actor, *component, levelBounds);
            }
        }
        scene->AddActor(actor.release());
        if (Kiv::IsLoadCancelled(cancel))
        {
            return false;
        }
    }

    const Vec3 size = levelBounds.max - levelBounds.min;
    scene->BuildOctree(size, levelBounds.min + size * 0.5f);
    for (Actor* actor : scene->GetActors())
    {
        MeshComponent* mesh = actor->GetComponent<MeshComponent>();
        const bool inOctree = actor->archetype == ActorArchetype::StaticMeshActor && actor->isStatic &&
                              mesh != nullptr && mesh->GetMesh() != nullptr;
        if (!inOctree)
        {
            actor->AddTag("nonstaticactor");
            continue;
        }
        actor->AddTag("octreeactor");
        scene->AddToOctree(actor, mesh->GetBoundsCenter(), mesh->GetBoundsSize());
    }
    return true;
}
