#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/render/FrameEvent.h"

#include "engine/render/GpuBuffer.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/Skeleton.h"
#include "engine/render/Submesh.h"

// Geometry shared between the mesh library's cache and the mesh components. The vertex and index data stay
// in memory after upload; the GPU buffers are made at the first draw (GraphicsEngine::CreateMeshBuffers).
class Mesh
{
public:
    struct Bounds
    {
        float min[3] = {0.0f, 0.0f, 0.0f};
        float max[3] = {0.0f, 0.0f, 0.0f};
    };

    // One skeletal animation clip: every joint's local transform (relative to its parent joint) at every
    // sampled frame, with the clip's timing, looping and cancel settings and its frame events. Clips hold
    // no reference to a mesh; the mesh library shares one per cache key.
    struct Animation
    {
        std::string Name;
        std::vector<std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>>> Frames;
        std::vector<FrameEvent> FrameEvents;
        float Duration = 0.0f;   // seconds
        float FrameRate = 0.0f;  // frames per second
        bool IsLooping = true;
        bool HasCancelThresholdFrame = false;
        std::uint32_t CancelThresholdFrame = 0;
        bool HasLoopStartFrame = false;
        std::uint32_t LoopStartFrame = 0;
    };

    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Bounds from the vertex positions; an empty vertex list gives zero bounds.
    void Init(const std::string& meshName, std::vector<Submesh>& meshSubmeshes,
              std::vector<MeshVertex>& meshVertices, std::vector<std::uint32_t>& meshIndices);
    // Takes the three lists over (the caller's are left empty). GPU buffers are not touched.
    void InitWithBounds(const std::string& meshName, std::vector<Submesh>& meshSubmeshes,
                        std::vector<MeshVertex>& meshVertices, std::vector<std::uint32_t>& meshIndices,
                        const Bounds& meshBounds);

    Skeleton* GetSkeleton() { return &skeleton; }
    const Skeleton* GetSkeleton() const { return &skeleton; }

    std::string name;
    std::vector<Submesh> submeshes;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::uint64_t materialSlotCount = 0;
    Skeleton skeleton;
    Bounds bounds;
    GpuBuffer vertexBuffer;
    GpuBuffer indexBuffer;
};
