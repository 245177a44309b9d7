#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event/SafeListener.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/engine/world/physics/PhysicsTestSupport.h"

class PhysXCharacterControllerComponent;

namespace LevelObjectsTest
{
using Vec3 = CommonUtilities::Vector3<float>;

// Every event of one type raised while it lives.
template <typename T>
class Recorded : public Kiv::SafeListener
{
public:
    Recorded()
    {
        Subscribe<T>([this](const T& event) { seen.push_back(event); });
    }
    std::vector<T> seen;
};

// A level in a real Bullet world stepped at 1/60: the current scene with its tag lists, the sample level
// list with lv02 selected, and the progress managers and dialogue controller registered. Actors belong to
// the scene; each frame steps the physics once (trigger contacts are reported there) and then updates the
// scene, as the game's frame does.
class LevelObjectsWorld : public PhysicsTest::PhysicsWorld
{
protected:
    static constexpr float FrameSeconds = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // A non-static actor at the position, tagged and put in the scene; the tag rules are applied when asked.
    Actor& Spawn(std::vector<std::string> tags, const Vec3& position, bool applyTagRules = true);
    // An actor tagged "player" with a capsule whose foot stands at the position. It is moved only by the
    // test (MovePlayer), so that a test decides where it is.
    Actor& SpawnPlayer(const Vec3& foot);
    void MovePlayer(const Vec3& foot);
    // A static floor box with its top at height y, owned by an active actor.
    Actor& SpawnFloor(float y, float halfSize = 5000.0f);

    void Frame(int count = 1);
    float Seconds(int frames) const { return static_cast<float>(frames) * FrameSeconds; }

    std::unique_ptr<Scene> scene;
    Kiv::LevelManager* levels = nullptr;
    Kiv::CollectibleManager* collectibles = nullptr;
    Kiv::CrewmateManager* crewmates = nullptr;
    Kiv::CheckpointManager* checkpoints = nullptr;
    DialogueController* dialogues = nullptr;
    Actor* player = nullptr;
};
}  // namespace LevelObjectsTest
