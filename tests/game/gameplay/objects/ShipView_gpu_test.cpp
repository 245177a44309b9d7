// What the player sees while the hub's ship speaks: the real game in-process, drawn on headless GL, the
// picture read back from the G-buffer's object ids, so that the ship's own pixels are counted as a player
// sees them, above the dialogue's panel and clear of the HUD's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/CameraComponent.h"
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
// The interface's panels, read from the staged interface file: its artboard is stretched over the window, as
// the picture is.
struct Panel
{
    float left = 1.0f;
    float top = 1.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // Whether the pixel (its whole square, the picture width x height) shares any point with the panel.
    bool Covers(std::uint32_t column, std::uint32_t row, std::uint32_t width, std::uint32_t height) const
    {
        return static_cast<float>(column + 1) > left * static_cast<float>(width) &&
               static_cast<float>(column) < right * static_cast<float>(width) &&
               static_cast<float>(row + 1) > top * static_cast<float>(height) &&
               static_cast<float>(row) < bottom * static_cast<float>(height);
    }
    bool Holds(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The node's rectangle (a stroke's outer half with it), moved by its groups, over the artboard's size; false
// when the node is not under `nodes`. The sample file moves its groups only, never scales or turns them.
bool FindPanel(const rapidjson::Value& nodes, const std::string& name, float x, float y, float width,
               float height, Panel& panel)
{
    for (const rapidjson::Value& node : nodes.GetArray())
    {
        EXPECT_FALSE(node.HasMember("scaleX") || node.HasMember("scaleY") || node.HasMember("rotation"));
        const float nodeX = x + (node.HasMember("x") ? node["x"].GetFloat() : 0.0f);
        const float nodeY = y + (node.HasMember("y") ? node["y"].GetFloat() : 0.0f);
        if (node["name"].GetString() == name)
        {
            const float rim = node.HasMember("stroke") ? 0.5f * node["strokeWidth"].GetFloat() : 0.0f;
            panel = {(nodeX - rim) / width, (nodeY - rim) / height,
                     (nodeX + node["width"].GetFloat() + rim) / width,
                     (nodeY + node["height"].GetFloat() + rim) / height};
            return true;
        }
        if (node.HasMember("children") &&
            FindPanel(node["children"], name, nodeX, nodeY, width, height, panel))
        {
            return true;
        }
    }
    return false;
}

::testing::AssertionResult ReadPanels(Panel& hud, Panel& dialogue)
{
    std::ifstream in(std::filesystem::path(KIV_ASSET_DIR) / "Rive/qz_interface.riv");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document file;
    file.Parse(text.c_str());
    if (file.HasParseError() || !file.IsObject() || !file.HasMember("artboards"))
    {
        return ::testing::AssertionFailure() << "the interface file does not read";
    }
    const rapidjson::Value& artboard = file["artboards"][0];
    const float width = artboard["width"].GetFloat();
    const float height = artboard["height"].GetFloat();
    if (!FindPanel(artboard["nodes"], "hudPanel", 0.0f, 0.0f, width, height, hud) ||
        !FindPanel(artboard["nodes"], "dialoguePanel", 0.0f, 0.0f, width, height, dialogue))
    {
        return ::testing::AssertionFailure() << "the interface file has no HUD or dialogue panel";
    }
    return ::testing::AssertionSuccess();
}
// The ship's middle stands in the middle third of the picture.
constexpr float ThirdLow = 1.0f / 3.0f;
constexpr float ThirdHigh = 2.0f / 3.0f;
// How far off the wreck and its pad each walk up to it starts.
constexpr float WalkFrom = 500.0f;

// Where the ship's pieces show in the picture: the rectangle round their pixels (as shares of the picture's
// width and height, from its top left), their pixels on the picture's edges or under the dialogue panel's
// top, and those that share a point with the HUD's panel.
struct ShipInPicture
{
    std::size_t pixels = 0;
    float left = 1.0f;
    float top = 1.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    std::size_t onTheEdge = 0;
    std::size_t underThePanel = 0;
    std::size_t underTheHud = 0;
};

ShipInPicture MeasureShip(const GameFrames& frames, const std::vector<Actor*>& pieces, const Panel& hud,
                          const Panel& dialogue)
{
    const std::uint32_t width = frames.PictureWidth();
    const std::uint32_t height = frames.PictureHeight();
    const auto panel = static_cast<std::uint32_t>(std::floor(dialogue.top * static_cast<float>(height)));
    ShipInPicture ship;
    for (std::uint32_t row = 0; row < height; ++row)
    {
        for (std::uint32_t column = 0; column < width; ++column)
        {
            const std::int32_t id = frames.Ids()[row * width + column];
            if (std::none_of(pieces.begin(), pieces.end(),
                             [id](const Actor* piece) { return piece->id == id; }))
            {
                continue;
            }
            if (row >= panel)
            {
                ++ship.underThePanel;
                continue;
            }
            ship.underTheHud += hud.Covers(column, row, width, height) ? 1 : 0;
            ++ship.pixels;
            ship.onTheEdge += row == 0 || column == 0 || column + 1 == width ? 1 : 0;
            ship.left = std::min(ship.left, static_cast<float>(column) / static_cast<float>(width));
            ship.right = std::max(ship.right, static_cast<float>(column + 1) / static_cast<float>(width));
            ship.top = std::min(ship.top, static_cast<float>(row) / static_cast<float>(height));
            ship.bottom = std::max(ship.bottom, static_cast<float>(row + 1) / static_cast<float>(height));
        }
    }
    return ship;
}

// How many of the pieces' vertices the camera's projection puts outside the picture above the dialogue's
// panel, or into the HUD's panel.
std::size_t VerticesOutOfThePicture(const GameFrames& frames, const std::vector<Actor*>& pieces,
                                    const Panel& hud, const Panel& dialogue)
{
    Actor& camera = frames.Camera();
    const PerspectiveProjection& projection = camera.GetComponent<CameraComponent>()->GetProjection();
    const CommonUtilities::Matrix4x4<float> toClip =
        camera.transform.GetFastInverse() * projection.GetProjection();
    std::size_t outside = 0;
    for (Actor* piece : pieces)
    {
        for (const MeshVertex& vertex : piece->GetComponent<MeshComponent>()->GetMesh()->vertices)
        {
            const CommonUtilities::Vector4<float> clip =
                CommonUtilities::Vector4<float>{vertex.position[0], vertex.position[1], vertex.position[2],
                                                1.0f} *
                piece->transform * toClip;
            const float x = clip.x / clip.w * 0.5f + 0.5f;
            const float y = 0.5f - clip.y / clip.w * 0.5f;
            outside += clip.w <= projection.GetNear() || x < 0.0f || x > 1.0f || y < 0.0f ||
                               y > dialogue.top || hud.Holds(x, y)
                           ? 1
                           : 0;
        }
    }
    return outside;
}

// Walked up to from every side and corner and walked onto the pad from its south edge, with nobody rescued,
// with a crewmate back, and with the ship ready to launch: once the camera has come over to the ship, every
// piece it draws (hull, wings, engines) stands in the picture above the dialogue's panel and clear of the
// HUD's (scrap and crew, at the top left), none cut by the picture's edges, and the ship's middle stands in
// the middle third; the camera stands in no body.
TEST(ShipView, WhileTheShipSpeaksAllOfItStandsInThePictureAboveThePanel)
{
    Panel hud;
    Panel dialogue;
    ASSERT_TRUE(ReadPanels(hud, dialogue));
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
            // A second for the camera to settle behind the player, in frames of 15 a second.
            for (int frame = 0; frame < 15; ++frame)
            {
                frames.Step(1.0f / 15.0f);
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
            const ShipInPicture ship = MeasureShip(frames, pieces, hud, dialogue);
            EXPECT_EQ(VerticesOutOfThePicture(frames, pieces, hud, dialogue), 0u)
                << "the ship reaches out of the picture or into the HUD's panel";
            EXPECT_GT(ship.pixels, 0u) << "the ship is not in the picture";
            EXPECT_EQ(ship.onTheEdge, 0u) << "the picture's edge cuts the ship";
            EXPECT_EQ(ship.underThePanel, 0u) << "the dialogue's panel hides part of the ship";
            EXPECT_EQ(ship.underTheHud, 0u) << "the HUD's panel hides part of the ship";
            const float x = 0.5f * (ship.left + ship.right);
            const float y = 0.5f * (ship.top + ship.bottom);
            EXPECT_TRUE(x >= ThirdLow && x <= ThirdHigh && y >= ThirdLow && y <= ThirdHigh)
                << "the ship's middle stands at " << x << " across, " << y << " down";
            RecordProperty(stage.name + std::string(", ") + approach.name,
                           std::to_string(ship.left) + " " + std::to_string(ship.top) + " " +
                               std::to_string(ship.right) + " " + std::to_string(ship.bottom));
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
