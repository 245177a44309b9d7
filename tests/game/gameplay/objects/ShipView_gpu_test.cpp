// What the player sees while the hub's ship speaks: the real game in-process, drawn on headless GL, the
// picture read back from the G-buffer's object ids, so that the ship's own pixels are counted as a player
// sees them, above the dialogue's panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/game/gameplay/camera/CameraView.h"
#include "tests/game/gameplay/camera/GameFrames.h"

namespace
{
using GameTest::GameFrames;
using Vec3 = GameFrames::Vec3;
constexpr float HeadingDegree = 0.017453292f;
// The dialogue's panel covers the interface's artboard (800 x 450, scaled to the window) from 320 down.
constexpr float PanelTop = 320.0f / 450.0f;
// The ship's hull above the panel fills at least this much of the picture, its middle in the middle third.
constexpr float LeastForTheHull = 1.0f / 5.0f;
constexpr float ThirdLow = 1.0f / 3.0f;
constexpr float ThirdHigh = 2.0f / 3.0f;
// How far off the wreck and its pad each walk up to it starts.
constexpr float WalkFrom = 500.0f;

// The pixels of the ship's pieces above the panel: how much of the picture they fill, and their middle (as
// shares of the picture's width and height, from its top left).
struct HullInPicture
{
    float share = 0.0f;
    float x = -1.0f;
    float y = -1.0f;
};

HullInPicture MeasureHull(const GameFrames& frames, const std::vector<Actor*>& pieces)
{
    const std::uint32_t width = frames.PictureWidth();
    const std::uint32_t height = frames.PictureHeight();
    const auto rows = static_cast<std::uint32_t>(std::lround(PanelTop * static_cast<float>(height)));
    double sumX = 0.0;
    double sumY = 0.0;
    std::size_t count = 0;
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        for (std::uint32_t column = 0; column < width; ++column)
        {
            const std::int32_t id = frames.Ids()[row * width + column];
            if (std::any_of(pieces.begin(), pieces.end(),
                            [id](const Actor* piece) { return piece->id == id; }))
            {
                sumX += column + 0.5;
                sumY += row + 0.5;
                ++count;
            }
        }
    }
    if (count == 0)
    {
        return {};
    }
    return {static_cast<float>(count) / static_cast<float>(width * height),
            static_cast<float>(sumX / static_cast<double>(count) / width),
            static_cast<float>(sumY / static_cast<double>(count) / height)};
}

// Walked up to from every side and corner, put down on the pad's free end, and walked onto the pad from its
// south edge, with nobody rescued, with a crewmate back, and with the ship ready to launch: once the camera
// has come over to the ship, the hull (its drawn pieces) fills a fifth of the picture above the dialogue's
// panel, and its middle stands in the middle third; the camera stands in no body.
TEST(ShipView, WhileTheShipSpeaksItsHullStandsLargeInTheMiddleOfThePicture)
{
    GameFrames frames;
    ASSERT_TRUE(frames.Enter("lvhub"));
    auto* controller = frames.Camera().GetComponent<CameraControllerComponent>();
    auto* cinematic = frames.Camera().GetComponent<CameraCinematicComponent>();
    auto* orbit = frames.Camera().GetComponent<CameraOrbitComponent>();
    std::vector<Actor*> pieces;
    for (const char* name : {"Ship", "ShipWings", "ShipEngine"})
    {
        pieces.push_back(frames.Named(name));
        ASSERT_NE(pieces.back(), nullptr) << name;
    }
    Actor* pad = frames.Named("ShipPad");
    ASSERT_NE(pad, nullptr);
    const Vec3 far = frames.Player().transform.GetPosition();  // the hub's start

    // Toward the middle of each side of the ship and its pad, and across each corner, from WalkFrom beyond,
    // as the ship stands now; and onto the pad from beyond its south edge.
    struct Approach
    {
        std::string name;
        Vec3 from;
        float heading;
    };
    const auto approachesNow = [&pieces, pad]
    {
        const BoxBounds& padBox = pad->GetComponent<MeshComponent>()->GetWorldBounds();
        BoxBounds area = padBox;
        for (Actor* piece : pieces)
        {
            const BoxBounds& box = piece->GetComponent<MeshComponent>()->GetWorldBounds();
            area = {{std::min(area.min.x, box.min.x), 0.0f, std::min(area.min.z, box.min.z)},
                    {std::max(area.max.x, box.max.x), 0.0f, std::max(area.max.z, box.max.z)}};
        }
        std::vector<Approach> approaches;
        const Vec3 middle = (area.min + area.max) * 0.5f;
        const Vec3 half = (area.max - area.min) * 0.5f;
        for (int i = 0; i < 8; ++i)
        {
            const float heading = 45.0f * static_cast<float>(i);
            const Vec3 in{std::sin(heading * HeadingDegree), 0.0f, std::cos(heading * HeadingDegree)};
            const auto out = [](float along, float middleOf, float halfOf) {
                return std::abs(along) < 0.1f ? middleOf : middleOf - std::copysign(halfOf + WalkFrom, along);
            };
            approaches.push_back({"heading " + std::to_string(static_cast<int>(heading)),
                                  {out(in.x, middle.x, half.x), 0.0f, out(in.z, middle.z, half.z)},
                                  heading});
        }
        approaches.push_back({"onto the pad from its south edge",
                              {(padBox.min.x + padBox.max.x) * 0.5f, 0.0f, area.min.z - WalkFrom},
                              0.0f});
        return approaches;
    };

    struct Progress
    {
        const char* name;
        std::uint16_t rescued;
        std::uint16_t collected;
    };
    // The ship ready last: from then on its pieces stand mended.
    const Progress progress[] = {
        {"nobody rescued", 0, 0}, {"a crewmate back", 1, 0}, {"ready to launch", 2, 14}};
    auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    auto* collectibles = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    for (const Progress& stage : progress)
    {
        crewmates->rescuedTotal = stage.rescued;
        collectibles->collectedTotal = stage.collected;
        // Seen from afar, a ship ready to launch stands mended.
        frames.Stand(far, 0.0f);
        orbit->SetYaw(0.0f);
        for (int frame = 0; frame < 5; ++frame)
        {
            frames.Step(1.0f / 60.0f);
        }
        for (const Approach& approach : approachesNow())
        {
            SCOPED_TRACE(std::string(stage.name) + ", " + approach.name);
            // The player comes from far away (where the ship sees it leave): the ship answers again.
            frames.Stand(far, 0.0f);
            for (int frame = 0; frame < 5; ++frame)
            {
                frames.Step(1.0f / 60.0f);
            }
            frames.Stand(approach.from, approach.heading);
            orbit->SetYaw(approach.heading * HeadingDegree);
            orbit->ResetPitch();
            for (int frame = 0; frame < 60; ++frame)
            {
                frames.Step(1.0f / 60.0f);
            }
            ASSERT_EQ(controller->GetMode(), CameraMode::Orbit);
            GameFrames::Move(0.0f, 1.0f);
            for (int frame = 0; frame < 600 && controller->GetMode() != CameraMode::Cinematic; ++frame)
            {
                frames.Step(1.0f / 60.0f);
            }
            GameFrames::Move(0.0f, 0.0f);
            ASSERT_EQ(controller->GetMode(), CameraMode::Cinematic) << "the ship did not answer";
            for (int frame = 0; frame < 180 && !cinematic->myPaused; ++frame)
            {
                frames.Step(1.0f / 60.0f);
            }
            ASSERT_TRUE(cinematic->myPaused) << "the camera did not come to the ship";
            frames.Step(1.0f / 60.0f);
            frames.Draw();
            EXPECT_FALSE(GameTest::CameraView::InsideAStaticBody(frames.Camera()))
                << "the camera is in a body";
            const HullInPicture hull = MeasureHull(frames, pieces);
            EXPECT_GE(hull.share, LeastForTheHull) << "the hull above the panel";
            EXPECT_TRUE(hull.x >= ThirdLow && hull.x <= ThirdHigh && hull.y >= ThirdLow &&
                        hull.y <= ThirdHigh)
                << "the hull's middle stands at " << hull.x << " across, " << hull.y << " down";
            RecordProperty(stage.name + std::string(", ") + approach.name, std::to_string(hull.share));
            if (stage.rescued < 2)
            {
                // The lines end: the camera goes back to the player.
                Kiv::Event::Dispatch(GameEvent::CameraEventResume{});
                for (int frame = 0; frame < 300 && controller->GetMode() != CameraMode::Orbit; ++frame)
                {
                    frames.Step(1.0f / 60.0f);
                }
                ASSERT_EQ(controller->GetMode(), CameraMode::Orbit);
            }
            else
            {
                // The launch's lines won the game at their end: here they never end, and the next approach
                // starts the camera over.
                controller->SetMode(CameraMode::Orbit);
            }
        }
    }
}
}  // namespace
