/*
 * Builds a small scene in code and renders it for the frame tests. Box and plane meshes are
 * assembled face by face into shared vertex and index lists, then paired with materials,
 * transforms and ids as render entries. The scene object owns all of these, while its render list
 * holds raw pointers into them, so it has to outlive every frame drawn from it and stay where it
 * was constructed. Rendering reads the render list as it stands at that moment, which lets a test
 * change lights or entries between frames. The last function records, executes and reads back one
 * frame, in that order.
 */
#include "FrameTestScene.h"

#include <cmath>

#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/world/components/PerspectiveProjection.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

namespace RenderTest
{

using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;

namespace
{

// The order of the operands matters: swapping them negates the result, which would mirror a face's
// u axis and reverse its winding.
Vector3<float> Cross(const Vector3<float>& a, const Vector3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// One face: seen from outside, u points right and v up (u = n x v keeps the corners clockwise).
void AddFace(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
             const Vector3<float>& centre, const Vector3<float>& normal, const Vector3<float>& up,
             float halfU, float halfV, bool skinned)
{
    // For the front face, normal (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0). Both inputs
    // must be unit length and perpendicular, since the result is used unnormalised as axis and
    // tangent.
    const Vector3<float> right = Cross(normal, up);
    // Taken before the corners are pushed, so that the indices refer to this face: the second face
    // of a box has base 4 and gets 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const float corners[4][2] = {
        {-1, -1}, {-1, 1}, {1, 1}, {1, -1}};  // bottom-left, top-left, top-right, ...
    for (const auto& corner : corners)
    {
        const Vector3<float> p = centre + right * (corner[0] * halfU) + up * (corner[1] * halfV);
        MeshVertex v;
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        v.position[3] = 1.0f;
        for (float& c : v.colour)
        {
            c = 1.0f;
        }
        v.normal[0] = normal.x;
        v.normal[1] = normal.y;
        v.normal[2] = normal.z;
        v.tangent[0] = right.x;
        v.tangent[1] = right.y;
        v.tangent[2] = right.z;
        v.uv0[0] = (corner[0] + 1.0f) * 0.5f;
        // v runs downwards, against the up axis: the top-left corner (-1, 1) gets uv (0, 0) and
        // the bottom-left (-1, -1) gets (0, 1).
        v.uv0[1] = (1.0f - corner[1]) * 0.5f;
        if (skinned)
        {
            v.skinWeights[0] = 1.0f;
        }
        vertices.push_back(v);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        indices.push_back(base + i);
    }
}

std::shared_ptr<Mesh> Finish(const std::string& name, std::vector<MeshVertex>& vertices,
                             std::vector<std::uint32_t>& indices)
{
    // One submesh spans the whole mesh, so a single material covers every face.
    std::vector<Submesh> submeshes = {
        {0, 0, static_cast<std::uint32_t>(vertices.size()), static_cast<std::uint32_t>(indices.size()), 0}};
    auto mesh = std::make_shared<Mesh>();
    mesh->Init(name, submeshes, vertices, indices);
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> MakeBox(const std::string& name, float hx, float hy, float hz, bool skinned)
{
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    AddFace(vertices, indices, {0, 0, -hz}, {0, 0, -1}, {0, 1, 0}, hx, hy, skinned);
    AddFace(vertices, indices, {0, 0, hz}, {0, 0, 1}, {0, 1, 0}, hx, hy, skinned);
    // The u axis of the side faces runs along z, hence hz as the half width where the front and
    // back use hx.
    AddFace(vertices, indices, {-hx, 0, 0}, {-1, 0, 0}, {0, 1, 0}, hz, hy, skinned);
    AddFace(vertices, indices, {hx, 0, 0}, {1, 0, 0}, {0, 1, 0}, hz, hy, skinned);
    // Up cannot be y here, because its cross product with the normal would be zero; z takes its
    // place and hz becomes the half height.
    AddFace(vertices, indices, {0, hy, 0}, {0, 1, 0}, {0, 0, 1}, hx, hz, skinned);
    AddFace(vertices, indices, {0, -hy, 0}, {0, -1, 0}, {0, 0, -1}, hx, hz, skinned);
    return Finish(name, vertices, indices);
}

std::shared_ptr<Mesh> MakePlane(const std::string& name, float halfSize)
{
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    AddFace(vertices, indices, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, halfSize, halfSize, false);
    return Finish(name, vertices, indices);
}

Matrix4x4<float> DirectionalShadowProjection()
{
    constexpr float nearPlane = 0.1f;
    constexpr float farPlane = 15000.0f;
    // Only four elements are written below; the others, such as the 1 at (3, 3), have to come from
    // the default constructor.
    Matrix4x4<float> m;
    m(0, 0) = 1.0f / 4096.0f;
    m(1, 1) = 1.0f / 4096.0f;
    m(2, 2) = 1.0f / (farPlane - nearPlane);
    // With row vectors the offset sits in the last row: depth becomes (z - near) / (far - near),
    // so 0.1 maps to 0 and 15000 to 1.
    m(3, 2) = -nearPlane / (farPlane - nearPlane);
    return m;
}

Matrix4x4<float> PerspectiveShadowProjection(float fieldOfViewDegrees, float range)
{
    return PerspectiveProjection::BuildMatrix(fieldOfViewDegrees, 1.0f, 2.0f * range, 2048.0f, 2048.0f);
}

Matrix4x4<float> LookAlong(const Vector3<float>& position, const Vector3<float>& direction)
{
    const Vector3<float> forward = direction.GetNormalized();
    // A direction almost parallel to y would make the cross product with y vanish, leaving nothing
    // to normalise. Straight down has |y| = 1 and so takes z as its reference.
    const Vector3<float> worldUp =
        std::abs(forward.y) > 0.99f ? Vector3<float>(0, 0, 1) : Vector3<float>(0, 1, 0);
    const Vector3<float> right = Cross(worldUp, forward).GetNormalized();
    // Needs no normalising: forward and right are already unit length and perpendicular.
    const Vector3<float> up = Cross(forward, right);
    Matrix4x4<float> m;
    m.SetRow(0, {right.x, right.y, right.z, 0});
    m.SetRow(1, {up.x, up.y, up.z, 0});
    m.SetRow(2, {forward.x, forward.y, forward.z, 0});
    m.SetRow(3, {position.x, position.y, position.z, 1});
    return m;
}

std::shared_ptr<Material> MakeMaterial(GraphicsEngine& graphics, const std::string& name, bool forwardAlpha,
                                       const std::array<float, 4>& tint, float alpha)
{
    PipelineStateDesc desc;
    desc.name = name;
    desc.vertexShader = "VertexShader_VS";
    desc.pixelShader = forwardAlpha ? "Forward_PS" : "Deferred_PS";
    // Named for both kinds of material, although the frame tests expect draws outside the point
    // light's shadow pass to run without a geometry shader.
    desc.geometryShader = "Forward_GS";
    desc.flags = PipelineStateDesc::GeometryShaderFlag;
    desc.domain = forwardAlpha ? 0 : 1;
    desc.blend = forwardAlpha ? 1 : 0;
    auto material = std::make_shared<Material>();
    graphics.CreateMaterialPipeline(desc, *material);
    const char* names[] = {"AlbedoTexture", "NormalTexture", "MaterialTexture", "FXTexture"};
    const char* paths[] = {"Textures/T_Default_C.dds", "Textures/T_Default_N.dds", "Textures/T_Default_M.dds",
                           "Textures/T_Default_FX.dds"};
    for (int i = 0; i < 4; ++i)
    {
        material->SetTexture(names[i], graphics.LoadTexture(paths[i]));
    }
    material->SetFloat4("Tint", {tint[0], tint[1], tint[2], tint[3]});
    material->SetFloat("Alpha", alpha);
    return material;
}

FrameScene::FrameScene(GraphicsEngine& graphics, std::uint32_t width, std::uint32_t height)
{
    const auto ground = MakeMaterial(graphics, "M_Ground", false, {0.55f, 0.5f, 0.45f, 1.0f});
    const auto red = MakeMaterial(graphics, "M_Red", false, {0.8f, 0.15f, 0.1f, 1.0f});
    const auto blue = MakeMaterial(graphics, "M_Blue", false, {0.15f, 0.3f, 0.85f, 1.0f});
    const auto glass = MakeMaterial(graphics, "M_Glass", true, {0.3f, 0.9f, 0.4f, 1.0f}, 0.5f);
    // The position in this list is the number passed to add below. The crate and the skinned box
    // share list 1, so a change to the red material shows on both.
    materialLists = {{ground}, {red}, {blue}, {glass}};
    meshes = {MakePlane("Ground", 1200.0f), MakeBox("Crate", 100.0f, 100.0f, 100.0f),
              MakeBox("Pillar", 60.0f, 220.0f, 60.0f), MakeBox("Skinned", 70.0f, 70.0f, 70.0f, true),
              MakeBox("Glass", 80.0f, 120.0f, 20.0f)};
    for (auto& bone : palette)
    {
        bone = Matrix4x4<float>();
    }

    auto add = [this](std::size_t mesh, std::size_t materials, const Vector3<float>& at, std::int32_t id)
    {
        RenderEntry entry;
        entry.mesh = meshes[mesh].get();
        entry.materials = &materialLists[materials];
        entry.worldTransform = Matrix4x4<float>::CreateTranslation(at);
        entry.objectId = id;
        entries.push_back(entry);
    };
    // Each box is raised by its own half height to stand on the plane at y = 0, as the pillar with
    // 220. Ids are the entry's index plus one, and tests rely on both numbers.
    add(0, 0, {0, 0, 0}, 1);
    add(1, 1, {-250, 100, 50}, 2);
    add(2, 2, {150, 220, 250}, 3);
    add(3, 1, {350, 70, -150}, 4);
    // back() is the skinned box only until the next add, so these two lines must directly follow
    // its own.
    entries.back().skinned = true;
    entries.back().skinningPalette = palette.data();
    add(4, 3, {-50, 120, -250}, 5);

    const Vector3<float> sunDirection(0.45f, -1.0f, 0.35f);
    sun = std::make_unique<DirectionalLight>(2.5f, Vector3<float>(1.0f, 0.95f, 0.85f),
                                             DirectionalShadowProjection());
    // The light is set back 5000 units against its direction, which puts the origin about a third
    // of the way into the shadow depth range: (5000 - 0.1) / 14999.9.
    sun->SetTransform(LookAlong(sunDirection.GetNormalized() * -5000.0f, sunDirection), {1, 1, 1});
    lamp = std::make_unique<PointLight>(6.0f, Vector3<float>(1.0f, 0.55f, 0.2f),
                                        PerspectiveShadowProjection(90.0f, 700.0f), 700.0f);
    lamp->SetTransform(Matrix4x4<float>::CreateTranslation({-120, 260, -380}), {1, 1, 1});

    // Taken once all entries are in, because push_back may move the storage. Code that adds
    // entries later must set the pointer and count again.
    renderList.entries = entries.data();
    renderList.entryCount = static_cast<std::uint32_t>(entries.size());
    renderList.lights = {lamp.get(), sun.get()};

    // This is the camera's transform in the world, not a view matrix; the tests invert it to
    // project points.
    camera = LookAlong({-150, 650, -1300}, {0.12f, -0.45f, 1.0f});
    const PerspectiveProjection perspective(57.3f, 1.0f, 350000.0f, width, height);
    projection = perspective.GetProjection();
    inverseProjection = perspective.GetInverseProjection();
}

void FrameScene::Render(GraphicsEngine& graphics, GraphicsCommandList& list)
{
    // The field of view repeats the 57.3 degrees the constructor built the projection from; change
    // the two together.
    graphics.RenderFrame(list, camera, projection, inverseProjection, renderList, {0, 0, 0, 1}, 57.3f);
}

std::vector<std::uint8_t> RenderToBackBuffer(GraphicsEngine& graphics, FrameScene& scene)
{
    GraphicsCommandList list;
    if (!graphics.InitCommandList("Frame test", list))
    {
        return {};
    }
    scene.Render(graphics, list);
    // Recording has to be finished before the list is executed, and the back buffer holds this
    // frame only after that.
    list.Finish();
    graphics.ExecuteCommandList(list);
    std::vector<std::uint8_t> pixels;
    Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
    if (device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels) !=
        Kiv::Gpu::Result::Ok)
    {
        // Returns a new empty vector instead of whatever a failed read-back left in pixels, so
        // callers can detect the failure by size.
        return {};
    }
    return pixels;
}

}  // namespace RenderTest
