#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

class Material;
class Mesh;
struct PipelineState;
struct Submesh;

// One queued draw of a submesh, made by GraphicsEngine::BuildRenderQueues: a batched item is drawn once
// with one instance per entry that shared its batch key, and the first entry decides everything else.
struct RenderItem
{
    Mesh* mesh = nullptr;
    CommonUtilities::Matrix4x4<float> worldTransform;
    // The first is the item's own world transform.
    std::vector<CommonUtilities::Matrix4x4<float>> instanceTransforms;
    bool skinned = false;
    const CommonUtilities::Matrix4x4<float>* skinningPalette = nullptr;
    const Submesh* submesh = nullptr;
    Material* material = nullptr;
    std::uint32_t renderFlags = 0;
    float sortDepth = 0.0f;
    const PipelineState* pipelineState = nullptr;
    float tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool tintEnabled = false;
    std::int32_t objectId = 0;
    std::int32_t subObjectId = 99999;
    bool effectActive = false;
    float effectValueA = 0.0f;
    float effectValueB = 1.0f;
    float objectParameter = 1.0f;
    float screenDoorOpacity = 1.0f;
    bool screenDoorReversed = false;
};
