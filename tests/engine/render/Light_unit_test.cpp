// Lights: the 128-byte record the shaders read, per kind, and the shadow map each kind makes, on the null
// GPU backend.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "ShaderTestTree.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PointLight.h"
#include "engine/render/SpotLight.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Views.h"

using CommonUtilities::Matrix4x4f;
using CommonUtilities::Vector3f;
using CommonUtilities::Vector4;

namespace
{

Matrix4x4f At(float x, float y, float z)
{
    return Matrix4x4f::CreateTranslation({x, y, z});
}

std::vector<float> Direction(const LightData& data)
{
    return {data.direction[0], data.direction[1], data.direction[2]};
}

TEST(Light, RecordsOfEachKind)
{
    const Matrix4x4f projection = Matrix4x4f::CreateScale({2, 2, 1});
    PointLight point(3.0f, {1, 0.5f, 0.25f}, projection, 1000.0f);
    SpotLight spot(2.0f, {0, 1, 0}, projection, 500.0f, 20.0f, 35.0f);
    DirectionalLight sun(1.5f, {1, 1, 1}, projection);
    // Rotated 90 degrees about x, forward is (0, -1, 0); its row is scaled by 3 to show the normalising.
    Matrix4x4f down = Matrix4x4f::CreateRotationAroundX(1.5707964f);
    down.SetRow(2, down.GetRow(2) * 3.0f);
    down.SetPosition({10, 20, 30});
    for (Light* light : std::vector<Light*>{&point, &spot, &sun})
    {
        light->SetTransform(down, {1, 1, 1});
    }
    spot.SetShadowIndex(4);
    sun.SetCastsShadow(false);

    LightData data;
    point.GetLightData(data);
    EXPECT_EQ(data.type, 1u);
    EXPECT_EQ(data.intensity, 3.0f);
    EXPECT_EQ(data.colour[1], 0.5f);
    EXPECT_EQ(data.position[2], 30.0f);
    EXPECT_EQ(Direction(data), (std::vector<float>{0, 0, 0}));  // a point light has no direction
    EXPECT_EQ(data.innerAngle, 0.0f);
    EXPECT_EQ(data.outerAngle, 0.0f);
    EXPECT_EQ(data.range, 1000.0f);
    EXPECT_EQ(data.castsShadow, 1u);

    spot.GetLightData(data);
    EXPECT_EQ(data.type, 2u);
    EXPECT_EQ(data.innerAngle, 20.0f);
    EXPECT_EQ(data.outerAngle, 35.0f);
    EXPECT_EQ(data.range, 500.0f);
    EXPECT_EQ(data.shadowIndex, 4u);
    EXPECT_NEAR(data.direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(data.direction[1], -1.0f, 1e-4f);  // the forward row, pointing down
    EXPECT_NEAR(data.direction[2], 0.0f, 1e-6f);

    sun.GetLightData(data);  // the same record object: the previous kind's values must not survive
    EXPECT_EQ(data.type, 0u);
    EXPECT_EQ(data.range, 0.0f);
    EXPECT_EQ(data.innerAngle, 0.0f);
    EXPECT_EQ(data.shadowIndex, 0u);
    EXPECT_EQ(data.castsShadow, 0u);
    EXPECT_NEAR(data.direction[1], -1.0f, 1e-4f);

    // A zero forward row gives a zero direction, not a division by zero.
    Matrix4x4f flat;
    flat.SetRow(2, {0, 0, 0, 0});
    sun.SetTransform(flat, {1, 1, 1});
    EXPECT_EQ(Direction(sun.GetLightData(data)), (std::vector<float>{0, 0, 0}));
}

TEST(Light, ShadowMatrixMapsWorldPointsToShadowMapCoordinates)
{
    struct Case
    {
        Matrix4x4f transform;
        Matrix4x4f projection;
        Vector4<float> world;
        Vector4<float> expected;  // after the division by w
    };
    // A perspective projection looking down +z (near 1, far 100, 90 degrees).
    Matrix4x4f perspective;
    perspective(2, 2) = 100.0f / 99.0f;
    perspective(2, 3) = 1.0f;
    perspective(3, 2) = -100.0f / 99.0f;
    perspective(3, 3) = 0.0f;
    const Case cases[] = {
        {At(100, 0, 0), Matrix4x4f(), {100, 0, 0, 1}, {0.5f, 0.5f, 0, 1}},
        {At(100, 0, 0), Matrix4x4f(), {100.25f, 0.5f, 0, 1}, {0.625f, 0.25f, 0, 1}},
        {At(0, 0, -10), perspective, {5, 5, 0, 1}, {0.75f, 0.25f, 1.0101f - 0.10101f, 1}},
        {Matrix4x4f::CreateRotationAroundY(1.5707964f) * At(0, 5, 0),
         Matrix4x4f(),
         {2, 5, 0, 1},
         {0.5f, 0.5f, 2, 1}},
    };
    for (const Case& c : cases)
    {
        DirectionalLight light(1.0f, {1, 1, 1}, c.projection);
        light.SetTransform(c.transform, {1, 1, 1});
        LightData data;
        const Vector4<float> mapped = c.world * light.GetLightData(data).shadowMatrix;
        ASSERT_NE(mapped.w, 0.0f);
        EXPECT_NEAR(mapped.x / mapped.w, c.expected.x, 1e-4f);
        EXPECT_NEAR(mapped.y / mapped.w, c.expected.y, 1e-4f);
        EXPECT_NEAR(mapped.z / mapped.w, c.expected.z, 1e-3f);
    }
}

TEST(Light, EachKindMakesItsShadowMapWhenFirstAskedForIt)
{
    GraphicsEngine& engine = ShaderTestEngine();
    ASSERT_TRUE(engine.IsInitialized());
    struct Case
    {
        LightType type;
        std::uint32_t size;
        std::uint32_t slices;
        Kiv::Gpu::ViewDimension view;
    };
    const Case cases[] = {
        {LightType::Directional, 1024, 1, Kiv::Gpu::ViewDimension::Texture2D},
        {LightType::Point, 2048, 6, Kiv::Gpu::ViewDimension::TextureCube},
        {LightType::Spot, 2048, 1, Kiv::Gpu::ViewDimension::Texture2D},
    };
    DirectionalLight sun(1, {1, 1, 1}, Matrix4x4f());
    PointLight point(1, {1, 1, 1}, Matrix4x4f(), 100);
    SpotLight spot(1, {1, 1, 1}, Matrix4x4f(), 100, 10, 20);
    Light* lights[] = {&sun, &point, &spot};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const Case& c = cases[i];
        // Nothing is made for a light until its map is asked for: one that casts no shadow never has one.
        EXPECT_EQ(std::as_const(*lights[i]).GetShadowMap().depthStencilView, nullptr) << i;
        const Texture& map = lights[i]->GetShadowMap();
        EXPECT_EQ(lights[i]->GetType(), c.type);
        ASSERT_NE(map.depthStencilView, nullptr) << i;
        ASSERT_NE(map.shaderResourceView, nullptr) << i;
        const Kiv::Gpu::Texture* resource = map.shaderResourceView->GetTexture();
        EXPECT_EQ(resource->Desc().width, c.size) << i;
        EXPECT_EQ(resource->Desc().arraySize, c.slices) << i;
        EXPECT_EQ(map.shaderResourceView->Desc().dimension, c.view) << i;
        EXPECT_EQ(map.viewport.width, static_cast<float>(c.size)) << i;
    }
}

}  // namespace
