#include <gtest/gtest.h>

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIAnimations.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraFollowComponent.h"
#include "game/gameplay/camera/CameraFreeComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/objects/CheckpointComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/objects/CloudCardComponent.h"
#include "game/gameplay/objects/Collectible.h"
#include "game/gameplay/objects/CraterComponent.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/objects/CrewmateShipComponent.h"
#include "game/gameplay/objects/DeathzoneComponent.h"
#include "game/gameplay/objects/GlideCollectibleComponent.h"
#include "game/gameplay/objects/LevelTransitionComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/objects/ShipUITrigger.h"
#include "game/gameplay/objects/SpikeComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

// Every gameplay component is created from its owner alone and found again by its type, as the spawner
// and the gameplay code do.
template <typename T>
class GameplayComponent : public ::testing::Test
{
};

using GameplayComponentTypes = ::testing::Types<
    AIAction, AIAnimations, AIBehaviourCore, AIMovement, CheckpointComponent, ChestComponent,
    CloudCardComponent, Collectible, CraterComponent, CrewmateComponent, CrewmatePodComponent,
    CrewmateShipComponent, DeathzoneComponent, GlideCollectibleComponent, LevelTransitionComponent,
    PhysXPlayerControllerComponent, PlayerAbilityComponent, PlayerInputComponent, PlayerMovementComponent,
    PlayerStateComponent, ShipComponent, ShipUITrigger, SpikeComponent, CameraControllerComponent,
    CameraOrbitComponent, CameraAssistComponent, CameraCinematicComponent, CameraFollowComponent,
    CameraFreeComponent, CameraCollisionComponent>;
TYPED_TEST_SUITE(GameplayComponent, GameplayComponentTypes);

TYPED_TEST(GameplayComponent, AddedFromTheOwnerAndFoundByType)
{
    Actor actor;
    TypeParam* added = actor.template AddComponent<TypeParam>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetOwner(), &actor);
    EXPECT_EQ(actor.template GetComponent<TypeParam>(), added);
    EXPECT_TRUE(actor.template RemoveComponent<TypeParam>());
    EXPECT_EQ(actor.template GetComponent<TypeParam>(), nullptr);
}
