// The frame's render queues and the drawing of one queued item.
#include <algorithm>
#include <cstring>

#include "engine/render/EmitterOwner.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PipelineState.h"
#include "engine/render/RenderFlag.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"

namespace
{
// Turns the render list of a frame into queues of items and records the draw calls of one item.
// Building sorts each submesh of each entry into the wireframe, forward or deferred queue, or adds
// it as a further instance to an item already queued under the same batch key. Drawing then fills
// the shared constant-buffer records from the item and issues instanced draws. The queues outlive
// the frame: a separate count marks how many items are live, and a slot is reset when it is taken
// again. Items hold addresses of submeshes, materials and pipeline states, so those must stay in
// place until the items are drawn.
constexpr std::uint32_t VertexAndPixel = ShaderStageFlags::Vertex | ShaderStageFlags::Pixel;
constexpr std::int32_t WireframeDebugMode = 9;

// Slots are reused from frame to frame, so a field left out here would carry its value over from
// whatever was queued there before. Wireframe items depend on this most, because they set only a
// few fields and draw with these defaults for the rest.
void ResetItem(RenderItem& item)
{
    item.mesh = nullptr;
    item.worldTransform = CommonUtilities::Matrix4x4<float>();
    item.instanceTransforms.clear();  // keeps its storage for the next frames
    item.skinned = false;
    item.skinningPalette = nullptr;
    item.submesh = nullptr;
    item.material = nullptr;
    item.renderFlags = 0;
    item.sortDepth = 0.0f;
    item.pipelineState = nullptr;
    std::fill(std::begin(item.tint), std::end(item.tint), 0.0f);
    item.tintEnabled = false;
    item.objectId = 0;
    item.subObjectId = 99999;
    item.effectActive = false;
    item.effectValueA = 0.0f;
    item.effectValueB = 1.0f;
    item.objectParameter = 1.0f;
    item.screenDoorOpacity = 1.0f;
    item.screenDoorReversed = false;
}
// What every item takes from its entry: the geometry, where it is drawn, its skinning and its material.
void PlaceItem(RenderItem& item, const RenderEntry& entry, const Submesh& submesh, Material* material,
               float sortDepth)
{
    item.mesh = entry.mesh;
    item.worldTransform = entry.worldTransform;
    // The entry's own transform becomes instance 0. This relies on the list having been emptied by
    // the reset, and batched entries append theirs after it.
    item.instanceTransforms.push_back(entry.worldTransform);
    item.skinned = entry.skinned;
    item.skinningPalette = entry.skinningPalette;
    item.submesh = &submesh;
    item.material = material;
    item.sortDepth = sortDepth;
}

// A value of the material's block at a parameter's offset; the fallback when the material has no such
// parameter (offset -1) or the block is shorter.
template <typename T>
T BlockValue(const Material& material, std::int32_t offset, T fallback)
{
    // The whole value has to fit: in a 16-byte block a float at offset 12 ends at 16 and is read,
    // while one at offset 14 would end at 18 and gives the fallback. The sign is tested first
    // because a negative offset would become huge as an unsigned size.
    if (offset < 0 || static_cast<std::size_t>(offset) + sizeof(T) > material.materialBuffer.size())
    {
        return fallback;
    }
    T value = fallback;
    // Copying the bytes avoids reading through a cast pointer, which would need the offset to be
    // aligned for the type.
    std::memcpy(&value, material.materialBuffer.data() + offset, sizeof(value));
    return value;
}
}  // namespace

// Takes the next slot and grows the vector only when all its slots are live, so count must never
// exceed the vector's size. The returned reference holds until the next append to the same queue,
// which may move the storage.
RenderItem& GraphicsEngine::AppendItem(std::vector<RenderItem>& queue, std::size_t& count)
{
    if (count == queue.size())
    {
        queue.emplace_back();
    }
    RenderItem& item = queue[count++];
    ResetItem(item);
    return item;
}

float GraphicsEngine::MaterialAlpha(const Material& material) const
{
    // A material without an alpha parameter counts as fully opaque, so blending flags alone do not
    // send it to the forward queue.
    return BlockValue(material, material.alphaOffset, 1.0f);
}

// Chooses between the two pipelines of a material. The plain one is used only if it has been set
// up (its name is not empty), no effect is active, the entry is not seen through and the
// material's dither value is zero or absent. The result refers into the material, and the queued
// item keeps its address.
const PipelineState& GraphicsEngine::ItemPipeline(const Material& material, bool effectActive,
                                                  bool seenThrough)
{
    if (effectActive || seenThrough || material.plainPipelineState.name.empty())
    {
        return material.pipelineState;
    }
    return BlockValue(material, material.ditherOffset, 0u) != 0 ? material.pipelineState
                                                                : material.plainPipelineState;
}

void GraphicsEngine::BuildRenderQueues(const CommonUtilities::Matrix4x4<float>& m,
                                       const RenderList& renderList)
{
    frameLights.clear();
    // Only the counts go back to zero. Clearing the vectors would destroy the items and with them
    // the instance storage they keep for reuse.
    deferredCount = 0;
    forwardCount = 0;
    wireframeCount = 0;
    frameParticleSystems.clear();

    for (Light* light : renderList.lights)
    {
        if (light == nullptr)
        {
            continue;
        }
        frameLights.push_back(light);
        if (light->GetType() == LightType::Directional)
        {
            // Brings the directional light to the front: point lights P1, P2 followed by a
            // directional D become D, P2, P1. The order of the other lights is not kept, and with
            // several directional lights the last one ends up first.
            std::swap(frameLights.front(), frameLights.back());
        }
    }
    for (EmitterOwner* system : renderList.particleSystems)
    {
        if (system != nullptr && system->GetPlayState() > 0)
        {
            frameParticleSystems.push_back(system);
        }
    }

    Material* fallbackMaterial = defaultDeferredMaterial.get();
    const bool allWireframe = debugRenderMode == WireframeDebugMode;
    for (std::uint32_t e = 0; e < renderList.entryCount; ++e)
    {
        const RenderEntry& entry = renderList.entries[e];
        if (entry.mesh == nullptr)
        {
            continue;
        }
        const CommonUtilities::Vector3<float> position = entry.worldTransform.GetPosition();
        // The third component of the position after transformation by m, with the position as a
        // row vector. If the third column is (0, 0, 1, -5), a position with z = 12 gets depth 7.
        const float sortDepth = position.x * m(0, 2) + position.y * m(1, 2) + position.z * m(2, 2) + m(3, 2);
        const std::size_t materialCount = entry.materials != nullptr ? entry.materials->size() : 0;
        const bool seenThrough = entry.screenDoorOpacity < 1.0f;
        // An item has a single palette, one set of effect values and one screen-door opacity for
        // all its instances, so entries that use these get items of their own. A batched entry
        // contributes nothing but its transform; the tint, the ids and the sort depth stay those
        // of the entry that opened the item.
        const bool batchable = !entry.skinned && !entry.effectActive && !seenThrough &&
                               entry.batchKeys != nullptr && !entry.batchKeys->empty();

        const std::vector<Submesh>& submeshes = entry.mesh->submeshes;
        for (std::size_t s = 0; s < submeshes.size(); ++s)
        {
            const Submesh& submesh = submeshes[s];
            Material* material = fallbackMaterial;
            if (materialCount > 0)
            {
                // An index past the list (or negative, read as unsigned) takes the last material.
                const std::size_t index = std::min<std::size_t>(
                    static_cast<std::uint32_t>(submesh.MaterialIndex), materialCount - 1);
                // An empty slot in the list leaves the default material in place.
                if (Material* chosen = (*entry.materials)[index].get())
                {
                    material = chosen;
                }
            }
            if (material == nullptr)
            {
                continue;  // no material at all before start-up made the default one
            }
            // Decided before domain and blending are looked at, so the wireframe debug mode
            // diverts every submesh here, and these items are neither batched nor sorted.
            if ((entry.renderFlags & RenderFlag::WireMesh) != 0 || allWireframe)
            {
                RenderItem& item = AppendItem(wireframeQueue, wireframeCount);
                PlaceItem(item, entry, submesh, material, sortDepth);
                // Replaces the entry's flags instead of adding to them; the drawing tests this
                // flag to leave out the material's constants and textures.
                item.renderFlags = RenderFlag::WireMesh;
                item.pipelineState = &GetPipelineState(BuiltInPipeline::Wireframe);
                continue;
            }
            const PipelineStateDesc& desc = material->description;
            std::uint32_t flags =
                desc.flags | (desc.domain != 0 ? RenderFlag::DomainDeferred : RenderFlag::DomainForward);
            flags |= desc.blend == 1 ? RenderFlag::Alpha : 0u;
            flags |= desc.blend == 3 ? RenderFlag::Additive : 0u;
            flags |= entry.renderFlags;
            // The forward domain always goes forward; a deferred material does so only when it is
            // both blended and actually transparent. With blend 1 and alpha 0.5 it moves to the
            // forward queue, with alpha 1.0 it stays deferred. Entry flags are merged in
            // beforehand, so an entry can force the move too.
            const bool forward = (flags & RenderFlag::DomainForward) != 0 ||
                                 ((flags & (RenderFlag::Alpha | RenderFlag::PremultipliedAlpha)) != 0 &&
                                  MaterialAlpha(*material) < 1.0f);
            std::vector<RenderItem>& queue = forward ? forwardQueue : deferredQueue;
            std::size_t& count = forward ? forwardCount : deferredCount;
            // There is one key per submesh. If the key list is shorter than the submesh list, the
            // remaining submeshes get separate items.
            const bool keyed = batchable && s < entry.batchKeys->size();
            const std::uint64_t key = keyed ? (*entry.batchKeys)[s] : 0;
            if (keyed)
            {
                const bool deferredMap = desc.domain != 0;
                const std::size_t* found = (deferredMap ? deferredBatches : forwardBatches).Find(key);
                if (found != nullptr)
                {
                    (deferredMap ? deferredQueue : forwardQueue)[*found].instanceTransforms.push_back(
                        entry.worldTransform);
                    continue;
                }
            }
            RenderItem& item = AppendItem(queue, count);
            PlaceItem(item, entry, submesh, material, sortDepth);
            item.renderFlags = flags;
            item.pipelineState = &ItemPipeline(*material, entry.effectActive, seenThrough);
            std::copy(std::begin(entry.tint), std::end(entry.tint), item.tint);
            item.tintEnabled = entry.tintEnabled;
            item.objectId = entry.objectId;
            item.subObjectId = entry.subObjectId;
            item.effectActive = entry.effectActive;
            item.effectValueA = entry.effectValueA;
            item.effectValueB = entry.effectValueB;
            item.objectParameter = entry.objectParameter;
            item.screenDoorOpacity = entry.screenDoorOpacity;
            item.screenDoorReversed = entry.screenDoorReversed;
            if (keyed)
            {
                (forward ? forwardBatches : deferredBatches).Insert(key, count - 1);
            }
        }
    }

    // Deferred items are drawn by rising depth and forward items by falling depth, since blending
    // needs what lies behind to be drawn first. The ranges stop at the live counts, because the
    // slots beyond still hold items of earlier frames.
    std::sort(deferredQueue.begin(), deferredQueue.begin() + static_cast<std::ptrdiff_t>(deferredCount),
              [](const RenderItem& a, const RenderItem& b) { return a.sortDepth < b.sortDepth; });
    std::sort(forwardQueue.begin(), forwardQueue.begin() + static_cast<std::ptrdiff_t>(forwardCount),
              [](const RenderItem& a, const RenderItem& b) { return a.sortDepth > b.sortDepth; });
    // The tables store queue positions, which the sorts have just made stale. Batching therefore
    // has to be finished before sorting, and nothing may be looked up afterwards.
    deferredBatches.Clear();
    forwardBatches.Clear();
}

// Records one item into the list. The item is not changed, but the engine's object, timer and
// colour records, its texture array and its instance buffer are overwritten on each call, so two
// calls on the same engine must not overlap.
void GraphicsEngine::DrawRenderItem(const RenderItem& item, GraphicsCommandList& list)
{
    // The buffer creation stands last so that it is attempted only for items that pass all the
    // other checks.
    if (item.mesh == nullptr || item.submesh == nullptr || item.material == nullptr ||
        item.pipelineState == nullptr || item.pipelineState->name.empty() || !CreateMeshBuffers(*item.mesh))
    {
        return;  // no geometry, or a material that was never set up: nothing to draw
    }
    // This is the transform of the entry that opened the item; those of all instances, this one
    // included, go through the instance buffer further down.
    objectRecord.world = item.worldTransform;
    objectRecord.normalMatrix = item.worldTransform.GetFastInverse().Transpose();
    objectRecord.skinned = item.skinned ? 1 : 0;
    objectRecord.objectId = item.objectId;
    objectRecord.subObjectId = item.subObjectId;
    objectRecord.objectParameter = item.objectParameter;
    UpdateConstantBuffer(list, ConstantBufferSlot::Object, &objectRecord, sizeof(objectRecord),
                         ConstantBufferSlot::Object, VertexAndPixel);

    if (item.effectActive)
    {
        timerValues.effectValueB = item.effectValueB;
        timerValues.effectValueA = item.effectValueA;
    }
    else
    {
        // The timer record persists between items, so without this the value of the last active
        // effect would carry over.
        timerValues.effectValueB = 1.0f;
    }
    UpdateConstantBuffer(list, ConstantBufferSlot::Timer, &timerValues, sizeof(timerValues),
                         ConstantBufferSlot::Timer, VertexAndPixel);

    // A skinned entry without a palette keeps the previous palette rather than reading nothing.
    const bool uploadPalette = item.skinned && item.skinningPalette != nullptr;
    // The full palette size is uploaded whatever the skeleton uses, so a palette pointer must lead
    // to at least SkinningPaletteSize matrices.
    constexpr std::size_t PaletteBytes = SkinningPaletteSize * sizeof(CommonUtilities::Matrix4x4<float>);
    const bool wireframe = (item.renderFlags & RenderFlag::WireMesh) != 0;
    if (wireframe)
    {
        list.SetPipelineState(*item.pipelineState);
        if (uploadPalette)
        {
            UpdateConstantBuffer(list, ConstantBufferSlot::Animation, item.skinningPalette, PaletteBytes,
                                 ConstantBufferSlot::Animation, VertexAndPixel);
        }
    }
    else
    {
        if (uploadPalette)
        {
            UpdateConstantBuffer(list, ConstantBufferSlot::Animation, item.skinningPalette, PaletteBytes,
                                 ConstantBufferSlot::Animation, VertexAndPixel);
        }
        list.SetPipelineState(*item.pipelineState);
        UpdateConstantBuffer(list, ConstantBufferSlot::Material, item.material->materialBuffer.data(),
                             item.material->materialBuffer.size(), ConstantBufferSlot::Material,
                             VertexAndPixel);
        if (item.tintEnabled)
        {
            std::copy(std::begin(item.tint), std::end(item.tint), colorRecord.tint);
            colorRecord.tintEnabled = 1;
        }
        else
        {
            // Drops the tint of the item drawn before. The screen-door values have to be written
            // after this, as the reset would wipe them.
            colorRecord = ColorRecord();
        }
        colorRecord.screenDoorOpacity = item.screenDoorOpacity;
        colorRecord.screenDoorReversed = item.screenDoorReversed ? 1 : 0;
        UpdateConstantBuffer(list, ConstantBufferSlot::Color, &colorRecord, sizeof(colorRecord),
                             ConstantBufferSlot::Color, ShaderStageFlags::Pixel);
        for (std::size_t i = 0; i < materialTextures.size(); ++i)
        {
            // These are borrowed pointers; the material keeps ownership of its textures.
            materialTextures[i] = item.material->textures[i].get();
        }
    }

    // More instances than the instance buffer holds are drawn in runs that fit it.
    const Submesh& submesh = *item.submesh;
    const std::size_t instanceCount = item.instanceTransforms.size();
    const auto textureCount = static_cast<std::uint32_t>(materialTextures.size());
    // With room for 100 transforms, 250 instances would be drawn as runs of 100, 100 and 50. An
    // item without instances draws nothing.
    for (std::size_t first = 0; first < instanceCount; first += InstanceBufferCapacity)
    {
        const std::size_t count = std::min<std::size_t>(InstanceBufferCapacity, instanceCount - first);
        if (!list.UpdateBuffer(instanceBuffer, item.instanceTransforms.data() + first,
                               count * sizeof(CommonUtilities::Matrix4x4<float>)))
        {
            break;  // never draw instances from stale data
        }
        list.SetVertexBuffers(&item.mesh->vertexBuffer, &instanceBuffer);
        list.SetIndexBuffer(&item.mesh->indexBuffer);
        if (!wireframe)
        {
            list.SetShaderResources(materialTextures.data(), textureCount, 0, ShaderStageFlags::Pixel);
        }
        list.DrawIndexedInstanced(submesh.IndexCount, submesh.IndexOffset, static_cast<std::uint32_t>(count));
        if (!wireframe)
        {
            // Releases every slot bound for this run, so the textures of one material do not stay
            // bound into the next draw.
            list.UnbindShaderResources(0, textureCount, ShaderStageFlags::Pixel);
        }
    }
}
