// The ribbon emitter on the CPU: ring sizing, the three ways of laying points, the per-point pass (width
// taper, colour direction, texture coordinate, directions), the line list with adjacency, bounds, and
// extreme settings. Lengths in the ribbon come from the processor's reciprocal-square-root estimate, so
// positions and lengths are compared with a tolerance.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/RibbonEmitter.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "platform/gpu/Gpu.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Vector3 = CommonUtilities::Vector3<float>;
using Vector4 = CommonUtilities::Vector4<float>;

// A length the ribbon measures (the squared length times its bare reciprocal-square-root estimate) is
// within kFastLength of the true one, relative; a direction made by dividing by it, within Direction of
// unit length; a point laid along such a direction, within Direction of the distance laid.
constexpr float Direction =
    EstimateBounds::kFastLength / (1.0f - EstimateBounds::kFastLength) + EstimateBounds::kRounding;
// A texture coordinate is a ratio of two sums of measured lengths: within twice that, relative.
constexpr float Coordinate = 2.0f * Direction;
// Shorter moves count as standing still (the emitter's own threshold).
constexpr float MovingThreshold = 1e-4f;

Vector3 RibbonPositionOf(const ParticleVertex& p)
{
    return {p.position.x, p.position.y, p.position.z};
}

void ExpectRibbonNear(const Vector3& actual, const Vector3& expected, float tolerance,
                      const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A ribbon on an actor that the test moves.
class Ribbons : public ::testing::Test
{
protected:
    RibbonEmitter& Add(const RibbonEmitterSettings& settings)
    {
        component->AddRibbonEmitter(settings);
        auto* ribbon = dynamic_cast<RibbonEmitter*>(component->GetEmitter(component->GetEmitterCount() - 1));
        EXPECT_NE(ribbon, nullptr);
        return *ribbon;
    }
    static RibbonEmitterSettings Settings(float rate, float life, float step)
    {
        RibbonEmitterSettings s;
        s.emitterType = 2;
        s.spawnRate = rate;
        s.lifetimeRange = {0.0f, life};
        s.distanceStep = step;
        return s;
    }
    void MoveTo(const Vector3& position) { actor.transform.SetPosition(position); }
    std::vector<Vector3> Points(const RibbonEmitter& ribbon) const
    {
        std::vector<Vector3> points;
        for (std::int32_t i = 0; i < ribbon.GetCount(); ++i)
        {
            points.push_back(RibbonPositionOf(ribbon.GetPoint(i)));
        }
        return points;
    }

    Actor actor;
    ParticleSystemComponent* component = actor.AddComponent<ParticleSystemComponent>();
};

// capacity = clamp(ceil(life * rate), 2, max(2, maxParticles)), with life at least 0.01 and rate at least
// 0, and never more than the engine's ring limit; the buffer holds 4 * capacity - 4 vertices.
TEST_F(Ribbons, TheRingIsSizedFromRateAndLifetime)
{
    ASSERT_TRUE(
        GraphicsEngine::GetInstance().InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
    struct Case
    {
        float rate;
        float life;
        std::uint32_t maxParticles;
        std::uint64_t capacity;
    };
    const Case cases[] = {
        {30.0f, 2.0f, 1000, 60}, {30.0f, 2.01f, 1000, 61},
        {0.0f, 2.0f, 1000, 2},   {-5.0f, 2.0f, 1000, 2},
        {100.0f, 0.0f, 1000, 2}, {30.0f, 2.0f, 10, 10},
        {30.0f, 2.0f, 0, 2},     {3.0e38f, 3.0e38f, 4294967295u, RibbonEmitter::MaxCapacity},
    };
    for (const Case& c : cases)
    {
        RibbonEmitterSettings s = Settings(c.rate, c.life, 0.05f);
        s.maxParticles = c.maxParticles;
        RibbonEmitter& ribbon = Add(s);
        EXPECT_EQ(ribbon.GetCapacity(), c.capacity) << c.rate << " " << c.life << " " << c.maxParticles;
        EXPECT_EQ(ribbon.GetVertexBuffer().name, "RibbonEmitter_DVX");
        EXPECT_EQ(ribbon.GetVertexBuffer().byteSize, 92 * (4 * c.capacity - 4));
        EXPECT_EQ(ribbon.GetVertices().capacity(), 4 * c.capacity - 4);
        EXPECT_EQ(ribbon.GetHead(), -1);
        EXPECT_EQ(ribbon.GetCount(), 0);
        EXPECT_EQ(ribbon.GetVertexData(), nullptr);
        EXPECT_EQ(ribbon.GetOwner(), component);
    }
}

// Without a rate the ring has two points: the first update fills it, every later one lays one point.
TEST_F(Ribbons, WithoutARateEachUpdateLaysOnePoint)
{
    RibbonEmitter& ribbon = Add(Settings(0.0f, 2.0f, 0.05f));
    ribbon.Play();
    MoveTo({1, 0, 0});
    ribbon.Update(0.1f);
    EXPECT_EQ(ribbon.GetCount(), 2);
    EXPECT_EQ(ribbon.GetHead(), 1);
    MoveTo({2, 0, 0});
    ribbon.Update(0.1f);
    EXPECT_EQ(ribbon.GetHead(), 0);
    EXPECT_EQ(Points(ribbon), (std::vector<Vector3>{{1, 0, 0}, {2, 0, 0}}));
    ASSERT_EQ(ribbon.GetVertexCount(), 4u);
    EXPECT_EQ(ribbon.GetVertexData(), ribbon.GetVertices().data());
}

// Distance-based laying: a jump of three steps lays three points a step apart, the last at the new
// position; a jump of three and a half carries the half step to the next move.
TEST_F(Ribbons, MovingLaysPointsAStepApart)
{
    constexpr float Step = 0.02f;
    // A hair beyond three steps: each of the three points may be laid up to Step * Direction further than
    // a step, so the third is laid only when the hair is longer than three times that; and the end must
    // then be nearer than the moving threshold, which the hair and the same error must not reach. The
    // window between is what bounds the step: at 0.05 it would be empty.
    constexpr float Hair = 5e-5f;
    constexpr float Drift = 3.0f * Step * Direction * (1.0f + Direction);
    static_assert(Drift < Hair && Hair + Drift < MovingThreshold);
    RibbonEmitter& ribbon = Add(Settings(10.0f, 10.0f, Step));
    ribbon.Play();
    ribbon.Update(0.0f);  // the first update fills the ring with the start
    const std::int32_t full = ribbon.GetCount();
    EXPECT_EQ(static_cast<std::uint64_t>(full), ribbon.GetCapacity());
    const std::int32_t head = ribbon.GetHead();

    MoveTo({3 * Step + Hair, 0, 0});
    ribbon.Update(0.0f);
    EXPECT_EQ((ribbon.GetHead() - head + full) % full, 3);
    for (int i = 0; i < 3; ++i)
    {
        ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(full - 3 + i)), {Step * (i + 1), 0, 0},
                         Step * Direction * static_cast<float>(i + 1), "point " + std::to_string(i));
    }
    EXPECT_EQ(ribbon.GetDistanceAccumulator(), 0.0f);

    MoveTo({6.5f * Step, 0, 0});  // three and a half steps further, less the hair
    ribbon.Update(0.0f);
    EXPECT_EQ((ribbon.GetHead() - head + full) % full, 6);
    ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(full - 1)), {6 * Step + Hair, 0, 0},
                     Step * Direction * 6, "last");
    // What is left of the move, measured once more.
    EXPECT_NEAR(ribbon.GetDistanceAccumulator(), 0.5f * Step - Hair, Step * Direction * 6.5f);
    // The carried half step and a little more make one more point.
    MoveTo({7.1f * Step, 0, 0});
    ribbon.Update(0.0f);
    EXPECT_EQ((ribbon.GetHead() - head + full) % full, 7);
    ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(full - 1)), {7 * Step + Hair, 0, 0},
                     Step * Direction * 7, "carried");
}

// Standing still with distance-based laying still lays points at the rate.
TEST_F(Ribbons, StandingStillLaysPointsAtTheRate)
{
    RibbonEmitter& ribbon = Add(Settings(10.0f, 10.0f, 0.05f));
    ribbon.Play();
    MoveTo({5, 5, 5});
    ribbon.Update(0.0f);
    const std::int32_t head = ribbon.GetHead();
    for (int i = 0; i < 10; ++i)
    {
        ribbon.Update(0.1001f);
    }
    EXPECT_EQ((ribbon.GetHead() - head + 100) % 100, 10);
    ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(ribbon.GetCount() - 1)), {5, 5, 5}, 0.0f, "still");
}

// Time-based laying: points come at the rate, placed between the previous and the current position by
// how much of the interval was left.
TEST_F(Ribbons, TimeBasedLayingInterpolatesAlongTheMove)
{
    RibbonEmitter& ribbon = Add(Settings(10.0f, 1.0f, 0.0f));
    ribbon.Play();
    ribbon.Update(0.0f);
    const std::int32_t head = ribbon.GetHead();
    MoveTo({1, 0, 0});
    ribbon.Update(0.25f);  // two intervals due: 0.05 s left after them
    EXPECT_EQ((ribbon.GetHead() - head + 10) % 10, 2);
    const std::int32_t n = ribbon.GetCount();
    // f = 1 - left / interval: 1 - 0.15 / 0.1 clamps to 0, then 1 - 0.05 / 0.1 = 0.5.
    ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(n - 2)), {0, 0, 0}, 1e-5f, "first");
    ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(n - 1)), {0.5f, 0, 0}, 1e-5f, "second");
    EXPECT_NEAR(ribbon.GetDistanceAccumulator(), 0.05f, 1e-6f);
}

// Taper 1: full width at the newest point, none at the oldest. Fade direction 1 reads the colour curve
// from the newest end. The texture coordinate runs from 0 at the oldest to 1 at the newest by length, and
// each point's direction follows the trail.
TEST_F(Ribbons, ThePointPassTapersColoursAndMeasures)
{
    for (const std::int32_t fade : {0, 1})
    {
        RibbonEmitterSettings s = Settings(0.0f, 2.0f, 0.05f);
        s.width = 4.0f;
        s.taperByLifetime = 1.0f;
        s.fadeDirection = fade;
        s.colorOverLife.Clear();
        s.colorOverLife.AddKey(0.0f, {1, 0, 0, 1});
        s.colorOverLife.AddKey(1.0f, {0, 0, 1, 0});
        RibbonEmitter& ribbon = Add(s);
        ribbon.Play();
        MoveTo({0, 0, 0});
        ribbon.Update(0.1f);  // fills the ring's two points
        MoveTo({3, 0, 0});
        ribbon.Update(0.1f);
        const std::int32_t n = ribbon.GetCount();
        ASSERT_EQ(n, 2);
        const ParticleVertex& oldest = ribbon.GetPoint(0);
        const ParticleVertex& newest = ribbon.GetPoint(n - 1);
        EXPECT_EQ(oldest.custom.x, 0.0f);
        EXPECT_EQ(newest.custom.x, 4.0f);
        EXPECT_EQ(oldest.custom.y, 0.0f);
        EXPECT_NEAR(newest.custom.y, 1.0f, 1e-6f);
        const Vector4 start{1, 0, 0, 1};
        const Vector4 end{0, 0, 1, 0};
        EXPECT_EQ(oldest.color, fade == 1 ? start : end) << fade;
        EXPECT_EQ(newest.color, fade == 1 ? end : start) << fade;
        ExpectRibbonNear(oldest.velocity, {1, 0, 0}, Direction, "oldest direction");
        ExpectRibbonNear(newest.velocity, {1, 0, 0}, Direction, "newest direction");
        EXPECT_EQ(newest.channelMask, (Vector4{1, 1, 1, 1}));
        EXPECT_EQ(newest.angle, 1.0f);
        EXPECT_EQ(newest.size, (CommonUtilities::Vector2<float>{1, 1}));
        EXPECT_EQ(newest.position.w, 2.0f);
    }
}

// Texture coordinates and widths along three unequal segments, and directions where points coincide.
TEST_F(Ribbons, CoordinatesFollowLengthAndDirectionsSkipCoincidentPoints)
{
    RibbonEmitterSettings s = Settings(0.0f, 2.0f, 0.05f);
    s.maxParticles = 5;
    s.lifetimeRange = {0.0f, 0.001f};  // a point lifetime below 0.01 is written as 0.01
    RibbonEmitter& ribbon = Add(s);
    // Without a rate the ring has two points: it is sized for five by settings with a rate, and then
    // driven by the settings without one (replacing settings keeps the ring).
    RibbonEmitterSettings roomy = s;
    roomy.spawnRate = 2500.0f;
    ribbon.SetSettings(std::make_unique<RibbonEmitterSettings>(roomy));
    ribbon.CreateVertexBuffer();
    ASSERT_EQ(ribbon.GetCapacity(), 5u);
    ribbon.SetSettings(std::make_unique<RibbonEmitterSettings>(s));
    ribbon.Play();
    ribbon.Update(0.1f);  // five points at the origin
    for (const Vector3& p : {Vector3{1, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 3, 0}, Vector3{1, 3, 0}})
    {
        MoveTo(p);
        ribbon.Update(0.1f);
    }
    ASSERT_EQ(ribbon.GetCount(), 5);
    // Points: (0,0,0) (1,0,0) (1,0,0) (1,3,0) (1,3,0); lengths 1, 0, 3, 0.
    const float v[] = {0.0f, 0.25f, 0.25f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(ribbon.GetPoint(i).custom.y, v[i], v[i] * Coordinate) << i;
        EXPECT_EQ(ribbon.GetPoint(i).position.w, 0.01f);
    }
    // (sqrt(10) rounded to a float once more.)
    ExpectRibbonNear(ribbon.GetPoint(0).velocity, Vector3{1, 3, 0} / 3.1622777f,
                     Direction + EstimateBounds::kRounding, "oldest: toward the newest");
    ExpectRibbonNear(ribbon.GetPoint(1).velocity, {1, 0, 0}, Direction, "segment");
    ExpectRibbonNear(ribbon.GetPoint(2).velocity, {0, 1, 0}, Direction, "coincident: toward the newest");
    ExpectRibbonNear(ribbon.GetPoint(3).velocity, {0, 1, 0}, Direction, "segment");
    ExpectRibbonNear(ribbon.GetPoint(4).velocity, {0, 1, 0}, Direction,
                     "at the newest: the previous direction");
}

// n points give 4 (n - 1) vertices: previous, start, end, next per segment, the ends repeated.
TEST_F(Ribbons, TheVertexListIsALineListWithAdjacency)
{
    RibbonEmitter& ribbon = Add(Settings(0.0f, 2.0f, 0.05f));
    RibbonEmitterSettings roomy = Settings(4.0f, 1.0f, 0.05f);
    ribbon.SetSettings(std::make_unique<RibbonEmitterSettings>(roomy));
    ribbon.CreateVertexBuffer();
    ASSERT_EQ(ribbon.GetCapacity(), 4u);
    ribbon.SetSettings(std::make_unique<RibbonEmitterSettings>(Settings(0.0f, 2.0f, 0.05f)));
    ribbon.Play();
    MoveTo({0, 0, 0});
    ribbon.Update(0.1f);
    for (float x : {1.0f, 2.0f, 3.0f})
    {
        MoveTo({x, 0, 0});
        ribbon.Update(0.1f);
    }
    const std::vector<ParticleVertex>& vertices = ribbon.GetVertices();
    ASSERT_EQ(vertices.size(), 12u);
    const float expected[] = {0, 0, 1, 2, 0, 1, 2, 3, 1, 2, 3, 3};
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        EXPECT_EQ(vertices[i].position.x, expected[i]) << i;
    }
    ribbon.UpdateBounds();
    ExpectRibbonNear(ribbon.GetBoundsCenter(), {1.5f, 0, 0}, 1e-5f, "centre");
    // Half the box's measured diagonal plus 1.5 widths.
    EXPECT_NEAR(ribbon.GetBoundsRadius(), 1.5f + 1.5f,
                1.5f * EstimateBounds::kFastLength + 3.0f * EstimateBounds::kRounding);
}

// Play empties the ring; Stop keeps the last vertices until the first update after the next Play, which
// refills the ring at the current position.
TEST_F(Ribbons, PlayEmptiesAndStopKeeps)
{
    RibbonEmitter& ribbon = Add(Settings(0.0f, 2.0f, 0.05f));
    ribbon.Play();
    ribbon.Update(0.1f);
    MoveTo({1, 0, 0});
    ribbon.Update(0.1f);
    ribbon.Stop();
    EXPECT_EQ(ribbon.GetVertexCount(), 4u);
    MoveTo({9, 0, 0});
    ribbon.Update(0.1f);  // stopped: nothing moves
    EXPECT_EQ(ribbon.GetVertices()[3].position.x, 1.0f);
    ribbon.Play();
    EXPECT_EQ(ribbon.GetCount(), 0);
    EXPECT_EQ(ribbon.GetVertexCount(), 4u);
    ribbon.Update(0.1f);
    EXPECT_EQ(Points(ribbon), (std::vector<Vector3>{{9, 0, 0}, {9, 0, 0}}));

    // Disabled, or without settings, nothing is laid and the vertices stay.
    ribbon.SetEnabled(false);
    MoveTo({20, 0, 0});
    ribbon.Update(0.1f);
    EXPECT_EQ(ribbon.GetVertices()[0].position.x, 9.0f);
    EXPECT_EQ(ribbon.GetElapsed(), 0.2f);
    RibbonEmitter bare;
    bare.CreateVertexBuffer();
    bare.Play();
    bare.Update(0.1f);
    EXPECT_EQ(bare.GetCapacity(), 0u);
    EXPECT_EQ(bare.GetVertexData(), nullptr);
}

// Rates, steps and frame times far outside the usual range lay at most one ring's worth of points per
// update (the newest ones), and never hang.
TEST_F(Ribbons, ExtremeSettingsLayAtMostOneRingPerUpdate)
{
    struct Case
    {
        float rate;
        float step;
        float dt;
        Vector3 to;
    };
    const Case cases[] = {
        {1.0e30f, 0.0f, 1.0f, {1, 0, 0}},        // by time
        {1.0e30f, 0.05f, 1.0f, {0, 0, 0}},       // standing still
        {6400.0f, 1.0e-9f, 0.1f, {1000, 0, 0}},  // a tiny step over a long move
    };
    for (const Case& c : cases)
    {
        RibbonEmitterSettings s = Settings(c.rate, 0.001f, c.step);
        s.maxParticles = 64;
        RibbonEmitter& ribbon = Add(s);
        ASSERT_EQ(ribbon.GetCapacity(), 64u);
        ribbon.Play();
        MoveTo({0, 0, 0});
        ribbon.Update(0.0f);
        MoveTo(c.to);
        ribbon.Update(c.dt);
        ribbon.Update(c.dt);
        EXPECT_EQ(ribbon.GetCount(), 64);
        EXPECT_EQ(ribbon.GetVertexCount(), 4u * 63u);
        ExpectRibbonNear(RibbonPositionOf(ribbon.GetPoint(63)), c.to, 1e-3f * (1.0f + c.to.Length()),
                         "newest");
    }
}

}  // namespace
