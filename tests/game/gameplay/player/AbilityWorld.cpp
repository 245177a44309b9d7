/*
 * Builds the world for ability tests: a physics floor, a scene with a tagged player and camera,
 * and helpers that place enemies and chests and step the charge. SetUp runs first and fills the
 * pointers that the other methods use. The frame helpers write input and charge time straight into
 * the components' state and then run the ability update, so a test picks the charge time without
 * simulating it.
 */
#include "AbilityWorld.h"

#include <array>
#include <cmath>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace AbilityTest
{
Mat Yawed(float degrees, const Vec3& position)
{
    // The factor is pi / 180. At 90 degrees c is about 0 and s is 1, so the first row becomes
    // about (0, 0, -1) and the third (1, 0, 0); the position fills the last row.
    const float a = degrees * 0.017453292f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Mat(
        std::array<float, 16>{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, position.x, position.y, position.z, 1});
}

void AbilityWorld::SetUp()
{
    // The base comes first because the floor and the bodies added later need its physics world.
    // The scene is registered before any component is added, so lookups made from then on find it.
    PhysicsWorld::SetUp();
    scene = std::make_unique<Scene>();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene.get();
    AddMeshFloor(0.0f, 2000.0f, PhysicsTest::MakeActor(5));
    player = Tag(new Actor(), "player");
    player->isStatic = false;
    state = player->AddComponent<PlayerStateComponent>();
    abilities = player->AddComponent<PlayerAbilityComponent>();
    auto* movement = player->AddComponent<PlayerMovementComponent>();
    player->AddComponent<PhysXPlayerControllerComponent>();
    auto* inputComponent = player->AddComponent<PlayerInputComponent>();
    // Points into the input component's own state, so writes through it are what the component
    // holds; it is valid only as long as that component.
    input = &inputComponent->GetState();
    abilities->Init(state, movement, inputComponent);
    Actor* camera = Tag(new Actor(), "camera");
    assist = camera->AddComponent<CameraAssistComponent>();
}

void AbilityWorld::TearDown()
{
    // Reverse order of SetUp: the scene goes while the physics world still exists.
    scene.reset();
    PhysicsWorld::TearDown();
}

// The tag is recorded twice, in the scene's lookup and on the actor itself, so code that checks
// either one finds it.
Actor* AbilityWorld::Tag(Actor* actor, const char* tag)
{
    scene->AddActor(actor);
    scene->AddActorToTag(tag, actor);
    actor->AddTag(tag);
    return actor;
}

AIBehaviourCore* AbilityWorld::Enemy(float x, float z)
{
    Actor* enemy = PhysicsTest::MakeActor(3);
    enemy->AddTag("enemy");
    enemy->isStatic = false;
    // Transform and capsule get the same point; move them together or the actor and its body will
    // disagree.
    enemy->transform = Mat::CreateTranslation({x, 0, z});
    scene->AddActorToTag("enemy", enemy);
    EXPECT_NE(AddCapsule({x, 0, z}, enemy), nullptr);
    return enemy->AddComponent<AIBehaviourCore>();
}

ChestComponent* AbilityWorld::Chest(float x, float z)
{
    Actor* chest = PhysicsTest::MakeActor(5);
    chest->AddTag("chest");
    chest->isStatic = false;
    chest->transform = Mat::CreateTranslation({x, 40, z});
    scene->AddActorToTag("chest", chest);
    AddBox(PhysXActorType::Kinematic, {x, 40, z}, {40, 40, 40}, chest);
    return chest->AddComponent<ChestComponent>();
}

// The charge time is overwritten, not added to, and chargeHeld stays true after the call until a
// test clears it.
void AbilityWorld::ChargeFrame(float chargeSeconds)
{
    input->chargeHeld = true;
    state->chargeTime = chargeSeconds;
    abilities->Update(Frame);
}

// Takes two frames because an ability started in a pass gets its first update in the next one.
// Charge(1.5f) updates once with time 0 and once with 1.5, though only two frame lengths pass.
void AbilityWorld::Charge(float chargeSeconds)
{
    ChargeFrame(0.0f);
    ChargeFrame(chargeSeconds);
}
}  // namespace AbilityTest
