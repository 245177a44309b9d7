#pragma once
// A scene for whole frames, built from meshes made here: boxes on a plane, a skinned box in its bind pose,
// a see-through box, one directional light with its shadow and one point light, seen by a camera from
// above and in front. The graphics engine must have started (built-in shaders and default textures).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PointLight.h"
#include "engine/render/RenderList.h"
#include "engine/render/SpotLight.h"

class GraphicsCommandList;
class GraphicsEngine;

namespace RenderTest
{

// A box of the given half extents centred on the origin (24 vertices, clockwise front faces, normals,
// tangents and texture coordinates per face); with `skinned`, every vertex follows bone 0 fully.
std::shared_ptr<Mesh> MakeBox(const std::string& name, float halfX, float halfY, float halfZ,
                              bool skinned = false);
// A square in the x-z plane facing up.
std::shared_ptr<Mesh> MakePlane(const std::string& name, float halfSize);

// The projections the light component gives its lights: orthographic 8192 wide and 0.1 to 15000 deep
// for a directional light, perspective over 90 degrees from 1 to twice the range for a point light.
CommonUtilities::Matrix4x4<float> DirectionalShadowProjection();
CommonUtilities::Matrix4x4<float> PerspectiveShadowProjection(float fieldOfViewDegrees, float range);
// A transform at the position whose forward axis is the direction (up stays as close to y as it can).
CommonUtilities::Matrix4x4<float> LookAlong(const CommonUtilities::Vector3<float>& position,
                                            const CommonUtilities::Vector3<float>& direction);

// A deferred (domain 1) or forward alpha (domain 0, blend 1) material of the built-in shaders with the
// default textures and the given tint and alpha.
std::shared_ptr<Material> MakeMaterial(GraphicsEngine& graphics, const std::string& name, bool forwardAlpha,
                                       const std::array<float, 4>& tint, float alpha = 1.0f);

struct FrameScene
{
    FrameScene(GraphicsEngine& graphics, std::uint32_t width, std::uint32_t height);

    // Records a frame of the scene.
    void Render(GraphicsEngine& graphics, GraphicsCommandList& list);

    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::vector<std::shared_ptr<Material>>> materialLists;
    std::vector<RenderEntry> entries;
    std::unique_ptr<DirectionalLight> sun;
    std::unique_ptr<PointLight> lamp;
    std::array<CommonUtilities::Matrix4x4<float>, 128> palette{};
    RenderList renderList;
    CommonUtilities::Matrix4x4<float> camera;
    CommonUtilities::Matrix4x4<float> projection;
    CommonUtilities::Matrix4x4<float> inverseProjection;
};

// Records and executes one frame of the scene and reads the back buffer back (RGBA8, top row first);
// empty when the list cannot be opened or the read-back fails.
std::vector<std::uint8_t> RenderToBackBuffer(GraphicsEngine& graphics, FrameScene& scene);

}  // namespace RenderTest
