#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/camera/CameraView.h"
#include "tests/game/gameplay/camera/PlayerBody.h"

// The orbit camera rising over the player whose back is against the tall block beside the action level's
// first pod (the block and the meadow as the level file has them): one camera rig for each frame rate, all
// following the same player, each updated twice a frame as the game updates its camera.
namespace
{
using GameTest::GameplayFixture;
namespace CameraView = GameTest::CameraView;
using Vec3 = GameplayFixture::Vec3;
constexpr float RiseDegree = 0.017453292f;
constexpr float RiseSeconds = 2.0f;
// The paths are compared with the one of the finest steps, drawn as straight lines between its frames.
constexpr float RiseReferenceFps = 240.0f;
constexpr float RiseSamePathTolerance = 0.25f * RiseDegree;

struct PitchSample
{
    float time = 0.0f;
    float pitch = 0.0f;  // of the camera's view, positive looking down
};

class CameraRise : public GameplayFixture
{
protected:
    CameraRise()
    {
        const std::vector<Actor*> parts = SpawnFromLevel("lv02", {"Meadow", "ChargeWall"});
        if (parts[1] == nullptr)
        {
            return;
        }
        // The block's face toward +z and the meadow's top in front of it, found by rays; the player's axis
        // stands 25 in front of the face.
        const Vec3 block = parts[1]->transform.GetPosition();
        const float face =
            block.z + 1000.0f - FirstStaticHit({block.x, block.y, block.z + 1000.0f}, {0, 0, -1});
        const float ground = 2000.0f - FirstStaticHit({block.x, 2000.0f, face + 25.0f}, {0, -1, 0});
        SpawnPlayer({block.x, ground, face + 25.0f});
        Frames(30);
    }

    static float FirstStaticHit(const Vec3& from, const Vec3& direction)
    {
        RaycastQuery ray;
        ray.origin = from;
        ray.direction = direction;
        ray.maxDistance = 5000.0f;
        QueryHit hit;
        EXPECT_TRUE(ray.Raycast(hit, Kiv::QueryFlag::Static))
            << "from " << from.x << " " << from.y << " " << from.z;
        return hit.distance;
    }

    static float Pitch(const Actor& rig) { return std::asin(-rig.transform.GetForward().GetNormalized().y); }

    struct Run
    {
        std::unique_ptr<Actor> rig;
        CameraOrbitComponent* orbit = nullptr;
        std::vector<PitchSample> path;  // the pitch at the end of every frame
    };

    // A new camera rig behind the player, looking away from the block, played for the seconds at the frame
    // rate. The camera is checked to stand outside the block in every frame.
    Run Rise(float fps) const
    {
        Run run;
        run.rig = MakeCameraRig();
        run.orbit = run.rig->GetComponent<CameraOrbitComponent>();
        run.orbit->SetYaw(0.0f);
        const float frameSeconds = 1.0f / fps;
        const int frames = static_cast<int>(std::lround(RiseSeconds * fps));
        for (int frame = 1; frame <= frames; ++frame)
        {
            run.rig->Update(frameSeconds);
            run.rig->Update(frameSeconds);
            run.path.push_back({static_cast<float>(frame) * frameSeconds, Pitch(*run.rig)});
            EXPECT_FALSE(CameraView::InsideAStaticBody(*run.rig))
                << fps << " frames a second, frame " << frame;
        }
        return run;
    }

    // The reference path's pitch at the time, in straight lines between its frames.
    static float PitchAt(const std::vector<PitchSample>& path, float startPitch, float time)
    {
        std::pair<float, float> before{0.0f, startPitch};
        for (const PitchSample& sample : path)
        {
            if (sample.time >= time)
            {
                const float share = (time - before.first) / (sample.time - before.first);
                return before.second + (sample.pitch - before.second) * share;
            }
            before = {sample.time, sample.pitch};
        }
        return path.back().pitch;
    }
};

// Over the block no pitch has room: the camera turns from the look input's pitch to the steepest the look
// input may take (and no further), not within a frame or two but at a bounded speed, and along the same path
// at 8 to 60 frames a second. The rise starts one camera update after the block is met (the sweep follows the
// orbit within an update), so a frame rate's path trails the finest one by half the difference of their frame
// times.
TEST_F(CameraRise, ThePitchEasesAlongTheSamePathAtEveryFrameRate)
{
    ASSERT_NE(player, nullptr);
    const GameTest::PlayerBody body;
    ASSERT_TRUE(body.IsLoaded());
    const Run finest = Rise(RiseReferenceFps);
    const float lookPitch = finest.orbit->myPitch;
    const float steepest = finest.orbit->myMaxPitchRadians;
    const float span = steepest - lookPitch;
    ASSERT_GT(span, 45.0f * RiseDegree) << "the look input's pitch is the level set-up's";

    for (const float fps : {60.0f, 30.0f, 15.0f, 8.0f})
    {
        const Run run = Rise(fps);
        const float frameSeconds = 1.0f / fps;
        // The spring's top speed, twice in a frame: 2 x rate x span / e radians a second.
        const float mostPerFrame =
            2.0f * CameraOrbitComponent::RiseRate * span / std::numbers::e_v<float> * frameSeconds;
        const float lag = 0.5f * (frameSeconds - 1.0f / RiseReferenceFps);
        float before = lookPitch;
        for (const PitchSample& sample : run.path)
        {
            EXPECT_LE(std::fabs(sample.pitch - before), mostPerFrame + 0.01f * RiseDegree)
                << fps << " frames a second, at " << sample.time << " s, from " << before / RiseDegree
                << " to " << sample.pitch / RiseDegree << " degrees";
            EXPECT_NEAR(sample.pitch, PitchAt(finest.path, lookPitch, sample.time - lag),
                        RiseSamePathTolerance)
                << fps << " frames a second, at " << sample.time << " s";
            before = sample.pitch;
            if (HasFailure())
            {
                break;
            }
        }
        // Settled: as steep as the look input may look down, no steeper, over the player's head and outside
        // its body.
        EXPECT_NEAR(run.path.back().pitch, steepest, 0.1f * RiseDegree) << fps;
        EXPECT_GE(body.Clearance(player->transform, run.rig->transform.GetPosition()), CameraView::NearPlane)
            << fps;
        if (HasFailure())
        {
            break;
        }
    }
}
}  // namespace
