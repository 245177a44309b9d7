#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/level/LevelVisuals.h"
#include "game/gameplay/LookAtMatrix.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/objects/CloudCardComponent.h"
#include "game/gameplay/objects/CraterComponent.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"
#include "tests/support/EstimateBounds.h"

namespace
{
// Two directions normalised with the refined estimate: their dot product is within each one's error of
// the cosine between them, and rounds three times more.
constexpr float UnitDot = 2.0f * EstimateBounds::kNormalised + 4.0f * EstimateBounds::kRounding;
using LevelObjectsTest::LevelObjectsWorld;
using LevelObjectsTest::Vec3;
constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;

class CloudsAndCraters : public LevelObjectsWorld
{
protected:
    void SetUp() override
    {
        LevelObjectsWorld::SetUp();
        CloudLayers layers{};
        layers[0] = {1000.0f, 0.0f, 3000.0f};
        layers[2] = {2500.0f, 10.0f, 5000.0f};
        CloudCardComponent::SetCloudLayers(layers);
    }

    CloudCardComponent& SpawnCard(const char* layer)
    {
        return *Spawn({"cloud", layer}, {}).GetComponent<CloudCardComponent>();
    }

    // The card's angle about the player, from its position.
    static float AngleAround(const Actor& card, const Actor& centre)
    {
        const Vec3 d = card.transform.GetPosition() - centre.transform.GetPosition();
        const float angle = std::atan2(d.z, d.x);
        return angle < 0.0f ? angle + TwoPi : angle;
    }
};

// The start angles stay within one turn and spread over it; a fixed seed (a scripted run's) repeats them.
TEST_F(CloudsAndCraters, StartAnglesStayWithinOneTurn)
{
    AIRandom::UseFixedSeed(7);
    const float first = CloudCardComponent::DrawStartAngle();
    const float second = CloudCardComponent::DrawStartAngle();
    AIRandom::UseFixedSeed(7);
    EXPECT_EQ(CloudCardComponent::DrawStartAngle(), first);
    EXPECT_EQ(CloudCardComponent::DrawStartAngle(), second);
    EXPECT_NE(first, second);
    AIRandom::UseRandomDevice();
    float largest = 0.0f;
    float smallest = TwoPi;
    for (int i = 0; i < 2000; ++i)
    {
        const float angle = CloudCardComponent::DrawStartAngle();
        largest = std::max(largest, angle);
        smallest = std::min(smallest, angle);
    }
    EXPECT_LE(largest, TwoPi);
    EXPECT_GT(largest, 0.9f * TwoPi) << "the draws spread over the turn";
    EXPECT_GE(smallest, 0.0f);
    EXPECT_LT(smallest, 0.1f * TwoPi);
}

// A "layer3" card at 10 degrees a second and 5000 units circles the player once in 36 s at the layer's
// height, facing the point above the player; a card of another layer keeps its offset; speed 0 only follows.
TEST_F(CloudsAndCraters, CardsCircleThePlayerAtTheirLayer)
{
    SpawnPlayer({300.0f, 0.0f, -200.0f});
    CloudCardComponent& card = SpawnCard("layer3");
    CloudCardComponent& partner = SpawnCard("layer3");
    CloudCardComponent& still = SpawnCard("layer1");
    card.SetAngle(1.0f);
    partner.SetAngle(2.5f);
    still.SetAngle(4.0f);
    EXPECT_EQ(card.GetLayerIndex(), 2);
    EXPECT_EQ(still.GetLayerIndex(), 0);

    struct Row
    {
        int frames;  // since the start
        float angle;
    };
    int done = 0;
    for (const Row& row : {Row{60, 1.0f + 10.0f * std::numbers::pi_v<float> / 180.0f},
                           Row{18 * 60, 1.0f + std::numbers::pi_v<float>}, Row{36 * 60, 1.0f}})
    {
        SCOPED_TRACE(row.frames);
        Frame(row.frames - done);
        done = row.frames;
        const Actor& actor = *card.GetOwner();
        const Vec3 at = actor.transform.GetPosition();
        EXPECT_FLOAT_EQ(at.y, 2500.0f);
        const Vec3 centre = player->transform.GetPosition();
        EXPECT_NEAR(std::hypot(at.x - centre.x, at.z - centre.z), 5000.0f, 0.5f);
        EXPECT_NEAR(std::remainder(AngleAround(actor, *player) - row.angle, TwoPi), 0.0f, 2e-3f);
        const Vec3 facing = (Vec3{centre.x, 2500.0f, centre.z} - at).GetNormalized();
        EXPECT_NEAR(actor.transform.GetForward().Dot(facing), 1.0f, UnitDot);
        EXPECT_NEAR(
            std::remainder(AngleAround(*partner.GetOwner(), *player) - AngleAround(actor, *player), TwoPi),
            1.5f, 2e-3f);
    }
    MovePlayer({-800.0f, 0.0f, 900.0f});
    Frame();
    const Vec3 at = still.GetOwner()->transform.GetPosition();
    EXPECT_NEAR(at.x, -800.0f + std::cos(4.0f) * 3000.0f, 0.5f);
    EXPECT_NEAR(at.z, 900.0f + std::sin(4.0f) * 3000.0f, 0.5f);
    EXPECT_FLOAT_EQ(at.y, 1000.0f);
}

// A card without a layer tag, or in a scene without a player, goes inactive.
TEST_F(CloudsAndCraters, CardsWithoutALayerOrAPlayerGoInactive)
{
    Actor& untagged = Spawn({"cloud"}, {});
    EXPECT_FALSE(untagged.IsActive());
    CloudCardComponent& alone = SpawnCard("layer6");
    EXPECT_EQ(alone.GetLayerIndex(), 5);
    EXPECT_TRUE(alone.GetOwner()->IsActive());
    Frame();
    EXPECT_FALSE(alone.GetOwner()->IsActive());
}

// The shipped level visuals give every level six moving layers.
TEST_F(CloudsAndCraters, ShippedLevelVisualsGiveEveryLevelMovingLayers)
{
    std::string text;
    ASSERT_EQ(Kiv::ContentFile::Read(ResolveAssetPath("Configuration/LevelVisuals.json"),
                                     Kiv::ContentBounds::Description, text),
              Kiv::ContentFile::Outcome::Read);
    for (const char* level : {"lvmenu", "lvhub", "lv02"})
    {
        SCOPED_TRACE(level);
        const LevelVisuals visuals = ReadLevelVisuals(text, level, CloudLayers{});
        ASSERT_TRUE(visuals.hasClouds);
        for (const CloudLayer& layer : visuals.clouds)
        {
            EXPECT_GT(layer.speed, 0.0f);
            EXPECT_GT(layer.distance, 0.0f);
            EXPECT_GT(layer.height, 0.0f);
        }
    }
}

// Craters move into place by the offset the spawner moved them away; each event moves them once more.
TEST_F(CloudsAndCraters, CratersMoveOncePerEvent)
{
    Actor& crater = Spawn({"crater"}, {100.0f, 20.0f, 30.0f});
    EXPECT_EQ(crater.transform.GetPosition(), (Vec3{2100.0f, -180.0f, -1970.0f}));
    Kiv::Event::Dispatch(GameEvent::MoveCraters{});
    EXPECT_EQ(crater.transform.GetPosition(), (Vec3{100.0f, 20.0f, 30.0f}));
    Kiv::Event::Dispatch(GameEvent::MoveCraters{});
    EXPECT_EQ(crater.transform.GetPosition(), (Vec3{-1900.0f, 220.0f, 2030.0f}));
    // Gone with its scene, a crater hears no more events.
    scene.reset();
    Kiv::Event::Dispatch(GameEvent::MoveCraters{});
}

// The look-at pose has unit axes even when the view pitches.
TEST(LookAtMatrixTest, AxesAreUnitAndOrthogonal)
{
    struct Case
    {
        Vec3 eye;
        Vec3 target;
    };
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, 10}}, Case{{0, 900, -3000}, {1200, 0, -1700}},
                          Case{{5, 5, 5}, {5, -100, 6}}})
    {
        const auto m = LookAtMatrix(c.eye, c.target, {0.0f, 1.0f, 0.0f});
        const Vec3 right = m.GetRight(), up = m.GetUp(), forward = m.GetForward();
        // Normalised axes (the refined estimate's error, and the length's own roundings); right and up
        // are perpendicular by construction, to the roundings of a cross product.
        const float unit = EstimateBounds::kNormalised + 2.0f * EstimateBounds::kRounding;
        EXPECT_NEAR(right.Length(), 1.0f, unit);
        EXPECT_NEAR(up.Length(), 1.0f, unit);
        EXPECT_NEAR(forward.Length(), 1.0f, unit);
        EXPECT_NEAR(right.Dot(up), 0.0f, 1e-5f);
        EXPECT_NEAR(forward.Dot((c.target - c.eye).GetNormalized()), 1.0f, UnitDot);
        EXPECT_EQ(m.GetPosition(), c.eye);
        EXPECT_GT(up.y, 0.0f);
    }
    const auto same = LookAtMatrix({1, 2, 3}, {1, 2, 3}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(same.GetForward(), (Vec3{0, 0, 0}));
}
}  // namespace
