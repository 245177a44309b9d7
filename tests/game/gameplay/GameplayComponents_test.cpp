#include <gtest/gtest.h>

#include "engine/world/Actor.h"
#include "game/gameplay/AIAction.h"
#include "game/gameplay/AIAnimations.h"
#include "game/gameplay/AIBehaviourCore.h"
#include "game/gameplay/AIMovement.h"
#include "game/gameplay/CameraAssistComponent.h"
#include "game/gameplay/CameraCinematicComponent.h"
#include "game/gameplay/CameraCollisionComponent.h"
#include "game/gameplay/CameraControllerComponent.h"
#include "game/gameplay/CameraFollowComponent.h"
#include "game/gameplay/CameraFreeComponent.h"
#include "game/gameplay/CameraOrbitComponent.h"
#include "game/gameplay/CheckpointComponent.h"
#include "game/gameplay/ChestComponent.h"
#include "game/gameplay/CloudCardComponent.h"
#include "game/gameplay/Collectible.h"
#include "game/gameplay/CraterComponent.h"
#include "game/gameplay/CrewmateComponent.h"
#include "game/gameplay/CrewmatePodComponent.h"
#include "game/gameplay/CrewmateShipComponent.h"
#include "game/gameplay/DeathzoneComponent.h"
#include "game/gameplay/GlideCollectibleComponent.h"
#include "game/gameplay/LevelTransitionComponent.h"
#include "game/gameplay/PhysXPlayerControllerComponent.h"
#include "game/gameplay/PlayerAbilityComponent.h"
#include "game/gameplay/PlayerInputComponent.h"
#include "game/gameplay/PlayerMovementComponent.h"
#include "game/gameplay/PlayerStateComponent.h"
#include "game/gameplay/ShipComponent.h"
#include "game/gameplay/ShipUITrigger.h"
#include "game/gameplay/SpikeComponent.h"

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
