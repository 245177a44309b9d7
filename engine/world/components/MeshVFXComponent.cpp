/*
 * Turns a visual-effect record into named groups of drawable meshes and runs a separate clock for
 * each group. Init resolves meshes, materials and render keys through MeshComponent's static
 * helpers and stores the result under the group's name. Other code then changes a group through
 * the state that FindGroup or GetGroups hands out, and Update advances the time, progress and
 * followed transform of the groups that are playing.
 */
#include "engine/world/components/MeshVFXComponent.h"

#include <algorithm>

#include "engine/render/Mesh.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/ComponentRecords.h"

MeshVFXComponent::MeshVFXComponent(Actor* owner) : Component(owner)
{
    groups.max_load_factor(1.0f);
    groups.rehash(8);
}

MeshVFXComponent::~MeshVFXComponent() = default;

MeshVFXGroupState* MeshVFXComponent::FindGroup(const std::string& name)
{
    // The map keeps its elements in place when it grows, so a returned pointer stays valid until
    // that group is erased or the component dies.
    const auto it = groups.find(name);
    return it == groups.end() ? nullptr : &it->second;
}

void MeshVFXComponent::Init(const ComponentRecord& record)
{
    const auto* effect = dynamic_cast<const VFXComponentRecord*>(&record);
    if (record.kind != VisualEffectKind || effect == nullptr)
    {
        return;
    }
    for (const VFXGroupRecord& group : effect->groups)
    {
        MeshVFXGroupState state;
        state.totalTime = group.totalTime;
        state.timeScale = group.timeScale;
        state.playing = group.activeByDefault;
        state.looping = group.looping;
        for (const auto& meshRecord : group.meshes)
        {
            if (meshRecord == nullptr)
            {
                continue;
            }
            MeshVFXMeshState mesh;
            mesh.mesh = MeshComponent::ResolveMesh(*meshRecord);
            if (mesh.mesh == nullptr)
            {
                continue;
            }
            // Starts at 0 for each mesh because ResolveMaterials leaves the flags alone when the
            // materials contribute none.
            std::uint32_t flags = 0;
            MeshComponent::ResolveMaterials(meshRecord->materials, mesh.materials, flags);
            mesh.renderFlags = static_cast<std::uint16_t>(flags);
            MeshComponent::BuildRenderKeys(*mesh.mesh, meshRecord->materials, mesh.materials.size(),
                                           mesh.renderKeys);
            state.meshes.push_back(std::move(mesh));
        }
        groups.insert_or_assign(group.name, std::move(state));
    }
}

void MeshVFXComponent::Update(float deltaSeconds)
{
    for (auto& [name, group] : groups)
    {
        if (!group.playing)
        {
            continue;
        }
        if (!(group.totalTime > 0.0f))
        {
            // Nothing to play through: finished at once, without dividing by the zero length.
            group.time = 0.0f;
            group.progress = 1.0f;
            group.playing = group.looping;
        }
        else
        {
            group.time += deltaSeconds * group.timeScale;
            if (group.time > group.totalTime)
            {
                if (group.looping)
                {
                    // Takes off one length only: with a total of 2, time 2.2 wraps to 0.2, but
                    // time 5 becomes 3 and the clamp below holds it at 2.
                    group.time -= group.totalTime;
                }
                else
                {
                    group.playing = false;
                    group.time = group.totalTime;
                }
            }
            group.time = std::clamp(group.time, 0.0f, group.totalTime);
            group.progress = group.time / group.totalTime;
        }
        // Reached by playing groups only, so a stopped group keeps its last transform. The source
        // is not owned and must outlive the following.
        if (group.follow)
        {
            if (group.followSource == nullptr)
            {
                group.follow = false;
            }
            else
            {
                group.transform = *group.followSource;
            }
        }
    }
}
