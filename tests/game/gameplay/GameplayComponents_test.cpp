/*
 * Runs the same checks over a list of component types. One check adds a component to an actor,
 * looks it up by type and removes it again. The other builds a type twice, on storage filled with
 * zeros and on storage filled with a pattern, turns both into text and compares the texts. That
 * text comes from the Read overloads, which the call in ReadBuiltOn picks by the component's type.
 * ReadBuiltOn also fixes the random seed while a component is built, so that chance cannot make
 * the two texts differ.
 */
#include <gtest/gtest.h>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIAnimations.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/ai/AIRandom.h"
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
#include "tests/engine/world/WorldComponentReadings.h"
#include "tests/support/ComponentStorage.h"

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
// A type added to the list gets both tests below. It also needs a Read overload in
// ZeroedGameplayComponents, for itself or for a base class, or the second test does not compile
// for it. GlideCollectibleComponent is such a case: no overload names it, so its call has to bind
// to one that takes a base class, and members it adds itself stay out of the text.
TYPED_TEST_SUITE(GameplayComponent, GameplayComponentTypes);

TYPED_TEST(GameplayComponent, AddedFromTheOwnerAndFoundByType)
{
    // The actor is local to the test, so a type starts on a fresh one and no component of the type
    // before it can answer the lookup.
    Actor actor;
    TypeParam* added = actor.template AddComponent<TypeParam>();
    // A null pointer has to end the test here, because the next check reads through it. The later
    // checks use EXPECT, so a single run reports each of them that fails.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetOwner(), &actor);
    EXPECT_EQ(actor.template GetComponent<TypeParam>(), added);
    // From here on the pointer in added is not used again. The lookup that follows must give null,
    // which shows that the component has really left the actor and that the removal did not merely
    // report success.
    EXPECT_TRUE(actor.template RemoveComponent<TypeParam>());
    EXPECT_EQ(actor.template GetComponent<TypeParam>(), nullptr);
}

// What each gameplay component shows of its state before anything used it.
namespace ZeroedGameplayComponents
{
using ComponentStorage::Readings;

// Serves both AIAnimations and AIBehaviourCore, which hold an AIRequest each, so a member added to
// that struct has to be read in this one place.
void ReadRequest(Readings& r, const AIRequest& request)
{
    r("request.kind", request.kind)("request.state", request.state)("request.targetPoint",
                                                                    request.targetPoint);
    r("request.targetActor", request.targetActor)("request.giveUpDistance", request.giveUpDistance);
}

void ReadRecord(Readings& r, const PlayerStateRecord& record)
{
    r("movementState", record.movementState)("airborne", record.airborne)("status", record.status);
    r("statusRemaining", record.statusRemaining)("knockback", record.knockback)("statusTotal",
                                                                                record.statusTotal);
    // Of the active kinds the number of entries is read, not the entries themselves.
    r("knockbackDirection", record.knockbackDirection)("activeKinds", record.activeKinds.size());
    r("health", record.health);
}

// The readers decide what the comparison can notice. If attackTimer had no initial value, it would
// read 0 on the zero-filled storage and whatever the pattern's bytes amount to on the other, and
// the texts would differ. A member that is not passed to r goes unnoticed, so a new member of a
// component belongs in its reader as well.
void Read(Readings& r, const AIAction& c)
{
    r("attackTimer", c.attackTimer)("surpriseAccumulator", c.surpriseAccumulator)("phaseTimer", c.phaseTimer);
    r("surpriseTimer", c.surpriseTimer);
}
void Read(Readings& r, const AIAnimations& c)
{
    ReadRequest(r, c.rememberedRequest);
    r("walkEffect", c.walkEffect);
}
void Read(Readings& r, const AIBehaviourCore& c)
{
    ReadRequest(r, c.request);
    // The tree is read as present or absent and not as an address: two builds may allocate it in
    // different places, and the texts would then differ although both builds are right.
    r("tree", c.tree != nullptr)("dead", c.dead)("deathTimer", c.deathTimer)("inCombat", c.inCombat);
    r("behaviourKind", c.GetBehaviourKind());
}
void Read(Readings& r, const AIMovement& c)
{
    r("usePath", c.usePath)("sightTimer", c.sightTimer)("repathTimer", c.repathTimer);
    r("waypointTimer", c.waypointTimer)("path", c.path.size())("pathFound", c.pathFound);
    r("playerReachable", c.playerReachable)("reachabilityTimer", c.reachabilityTimer)("knockback",
                                                                                      c.knockback);
}
void Read(Readings& r, const CheckpointComponent& c)
{
    // The owner's active flag is read beside the component's own member, so a constructor that
    // switched its owner because of an unset member would show up too. ReadBuiltOn makes a new
    // owner for each build, so the flag cannot carry over from one to the next.
    r("index", c.index)("ownerActive", c.GetOwner()->IsActive());
}
void Read(Readings& r, const ChestComponent& c)
{
    r("fadeTimer", c.fadeTimer)("broken", c.broken)("fading", c.fading);
}
void Read(Readings& r, const CloudCardComponent& c)
{
    r("layerIndex", c.GetLayerIndex())("angle", c.GetAngle())("ownerActive", c.GetOwner()->IsActive());
}
void Read(Readings& r, const Collectible& c)
{
    r("levelManager", c.levelManager)("collectibleManager", c.collectibleManager)("id", c.id);
    r("attractRadius", c.attractRadius)("pullSpeed", c.pullSpeed)("hoverTime", c.hoverTime);
    r("baseHeight", c.baseHeight)("hoverAmplitude", c.hoverAmplitude)("hoverFrequency", c.hoverFrequency);
    r("collected", c.collected)("dropping", c.dropping)("launchTimer", c.launchTimer);
    r("pickupDelay", c.pickupDelay)("dropOrigin", c.dropOrigin)("dropYaw", c.dropYaw)("resting", c.resting);
    r("launchPending", c.launchPending)("dropped", c.dropped)("velocity", c.velocity)("pullTime", c.pullTime);
    r("collectorContacts", c.collectorContacts);
}
// Nothing of this component itself is read, so for it the comparison rests on the owner reading in
// ReadBuiltOn. The empty overload gives the call there something to bind to.
void Read(Readings&, const CraterComponent&) {}
void Read(Readings& r, const CrewmateComponent& c)
{
    r("state", c.state)("index", c.index)("wakePulseSent", c.wakePulseSent)("dialogueStarted",
                                                                            c.dialogueStarted);
    r("flySpeed", c.flySpeed)("maxFlySpeed", c.maxFlySpeed)("flightStarted", c.flightStarted);
    r("flightTimeLeft", c.flightTimeLeft)("woken", c.woken)("dialogue", c.GetDialogue());
}
void Read(Readings& r, const CrewmatePodComponent& c)
{
    r("index", c.index)("opened", c.opened)("swapped", c.swapped)("timer", c.timer);
    r("breakSoundPlayed", c.breakSoundPlayed)("breakSoundOffset", c.breakSoundOffset)("swapDelay",
                                                                                      c.swapDelay);
    // The ambience handle is reduced to whether it is valid, so the text does not tell one valid
    // handle from another.
    r("ambience", c.ambience.IsValid())("dialogue", c.GetDialogue());
}
void Read(Readings& r, const CrewmateShipComponent& c)
{
    r("homeTransform", c.GetHomeTransform())("homeScale", c.GetHomeScale());
}
void Read(Readings& r, const DeathzoneComponent& c)
{
    r("respawnTimer", c.respawnTimer)("respawnDelay", c.respawnDelay)("respawning", c.respawning);
}
void Read(Readings& r, const LevelTransitionComponent& c)
{
    r("targetLevel", c.GetTargetLevel());
}
// Takes a non-const reference, unlike the other readers, because the base part is passed on as a
// non-const PhysXCharacterControllerComponent. The cast selects the world tests' reader for that
// class: the base members enter the text first, and the members of the player's controller follow.
void Read(Readings& r, PhysXPlayerControllerComponent& c)
{
    WorldComponentReadings::Read(r, static_cast<PhysXCharacterControllerComponent&>(c));
    r("airTime", c.airTime)("fallRampTime", c.fallRampTime)("initialFallMultiplier", c.initialFallMultiplier);
    r("gravityEnabled", c.gravityEnabled)("pendingFoot", c.pendingFoot);
    r("pendingFootPosition", c.pendingFootPosition)("jumpCutFraction", c.jumpCutFraction)("noClip", c.noClip);
    r("grounded", c.grounded);
}
void Read(Readings& r, const PlayerAbilityComponent& c)
{
    r("abilities", c.GetAbilities().size())("active", c.GetActive().size())("state", c.GetState());
    // These links go in as the getters return them, so one that was left unset would show the
    // pattern in place of the value it has on zeros.
    r("movement", c.GetMovement())("input", c.GetInput());
}
void Read(Readings& r, const PlayerInputComponent& c)
{
    const PlayerInputState& s = c.GetState();
    r("initialised", c.IsInitialised())("moveX", s.moveX)("moveY", s.moveY)("mouseX", s.mouseX);
    r("jumpPressed", s.jumpPressed)("jumpHeld", s.jumpHeld)("jumpReleased", s.jumpReleased);
    r("chargeHeld", s.chargeHeld)("flamePressed", s.flamePressed)("cancelGlideHeld", s.cancelGlideHeld);
    r("noClip", s.noClip)("noClipDescendHeld", s.noClipDescendHeld)("unlockGlide", s.unlockGlide);
}
void Read(Readings& r, const PlayerMovementComponent& c)
{
    r("runSpeed", c.runSpeed)("chargeSpeed", c.chargeSpeed)("glideVerticalSpeed", c.glideVerticalSpeed);
    r("glideSpeed", c.glideSpeed)("turnRate", c.turnRate)("moveX", c.moveX)("moveY", c.moveY);
    r("direction", c.direction)("groundNormal", c.groundNormal)("coyoteTime", c.coyoteTime);
    r("coyoteTimer", c.coyoteTimer)("coyoteAvailable", c.coyoteAvailable)("jumpArmed", c.jumpArmed);
    r("jumpHoldTimer", c.jumpHoldTimer)("jumpHoldOver", c.jumpHoldOver)("jumpStartPosition",
                                                                        c.jumpStartPosition);
}
void Read(Readings& r, const PlayerStateComponent& c)
{
    // Both records write the same labels, so in a differing text the first group is the current
    // state and the second the previous one. Only this order tells them apart.
    ReadRecord(r, c.current);
    ReadRecord(r, c.previous);
    r("moveAmount", c.moveAmount)("invulnerable", c.invulnerable)("timeInMovementState",
                                                                  c.timeInMovementState);
    r("landedPending", c.landedPending)("runStopPending", c.runStopPending);
    r("chargeStartPending", c.chargeStartPending)("damagedPending", c.damagedPending);
    r("chargeWallPending", c.chargeWallPending)("chargeLevelTwoTime", c.chargeLevelTwoTime);
    r("chargeTime", c.chargeTime)("chargeLongFallTime", c.chargeLongFallTime)("chargeFallTime",
                                                                              c.chargeFallTime);
    r("airTime", c.airTime)("walkDust", c.walkDust)("chargeEffect", c.chargeEffect)("stunEffect",
                                                                                    c.stunEffect);
    r("thruster", c.thruster)("leftRibbon", c.leftRibbon)("rightRibbon", c.rightRibbon);
}
void Read(Readings& r, const ShipComponent& c)
{
    r("collectibleManager", c.collectibleManager)("crewmateManager", c.crewmateManager);
    r("crewmateTotal", c.crewmateTotal)("requiredCollectibles", c.requiredCollectibles);
    r("piecesRepositioned", c.piecesRepositioned)("armed", c.armed)("launchDialoguePlaying",
                                                                    c.launchDialoguePlaying);
}
void Read(Readings&, const ShipUITrigger&) {}
void Read(Readings& r, const SpikeComponent& c)
{
    r("damageRadius", c.damageRadius);
}
void Read(Readings& r, const CameraControllerComponent& c)
{
    const CameraInputState& input = c.GetInputState();
    // Look and move input are read element by element, 0 as X and 1 as Y, so a difference in the
    // text names the axis.
    r("mode", c.GetMode())("blendingBack", c.IsBlendingBack())("lookX", input.myLookDelta[0]);
    r("lookY", input.myLookDelta[1])("moveX", input.myMoveInput[0])("moveY", input.myMoveInput[1]);
    r("freeSpeedFactor", input.myFreeSpeedFactor)("freeLocked", input.myFreeLocked)("upHeld", input.myUpHeld);
    r("downHeld", input.myDownHeld);
}
void Read(Readings& r, const CameraOrbitComponent& c)
{
    r("followTarget", c.myFollowTarget)("offset", c.myOffset)("followPoint", c.myFollowPoint);
    r("desiredOffset", c.myDesiredOffset)("maxDistance", c.myMaxDistance)("distance", c.myDistance);
    r("targetDistance", c.myTargetDistance)("yawSensitivity", c.myYawSensitivity);
    r("pitchSensitivity", c.myPitchSensitivity)("mouseSensitivity", c.myMouseSensitivity)("yaw", c.myYaw);
    r("pitch", c.myPitch)("heightFollowRate", c.myHeightFollowRate)("offsetRate", c.myOffsetRate);
    r("minPitchRadians", c.myMinPitchRadians)("minPitch", c.myMinPitch)("maxPitchRadians",
                                                                        c.myMaxPitchRadians);
    r("maxPitch", c.myMaxPitch)("minFov", c.myMinFov)("maxFov", c.myMaxFov)("heightLocked", c.myHeightLocked);
    r("lockHeight", c.myLockHeight)("heightBand", c.myHeightBand)("blendStart", c.myBlendStart);
    r("blendTarget", c.myBlendTarget)("blendStartPosition", c.myBlendStartPosition);
    r("blendTargetPosition", c.myBlendTargetPosition)("blendTime", c.myBlendTime)("blendTimer",
                                                                                  c.myBlendTimer);
    r("yawHold", c.myYawHold)("fallView", c.myFallView);
}
void Read(Readings& r, const CameraAssistComponent& c)
{
    r("playerState", c.myPlayerState)("enabled", c.myEnabled)("heightBand", c.myHeightBand);
    r("takeoffHeight", c.myTakeoffHeight)("heightLockActive", c.myHeightLockActive)("trauma", c.myTrauma);
    r("traumaDecay", c.myTraumaDecay)("shakeFrequency", c.myShakeFrequency)("maxShakePitch",
                                                                            c.myMaxShakePitch);
    r("maxShakeYaw", c.myMaxShakeYaw)("shakeTime", c.myShakeTime);
}
void Read(Readings& r, const CameraCinematicComponent& c)
{
    // Keyframes and fired events are read as counts. The times and flags beside them are the plain
    // values that would give away a missing initial value.
    r("keyframes", c.myKeyframes.size())("time", c.myTime)("playing", c.myPlaying)("finished", c.myFinished);
    r("paused", c.myPaused)("pausedKey", c.myPausedKey)("resumeName", c.myResumeName)("duration",
                                                                                      c.myDuration);
    r("eventFired", c.myEventFired.size())("shakeEndTime", c.myShakeEndTime)("shakeRate", c.myShakeRate);
}
// Read like the crater: no members enter the text, and the overload is there for the call to
// compile.
void Read(Readings&, const CameraFollowComponent&) {}
void Read(Readings& r, const CameraFreeComponent& c)
{
    r("moveDirection", c.myMoveDirection)("speed", c.mySpeed)("lookSensitivity", c.myLookSensitivity);
    r("speedFactor", c.mySpeedFactor)("locked", c.myLocked);
}
void Read(Readings& r, const CameraCollisionComponent& c)
{
    r("target", c.myTarget)("offset", c.myOffset)("sweepDistance", c.mySweepDistance);
}
void Read(Readings& r, const Kiv::AnimatorComponent& c)
{
    // This test loads no animation, so the getters for layer 0 have to give an answer on a
    // component that was only constructed.
    r("loaded", c.IsLoaded())("parameters", c.GetParameters())("baseLayer", c.GetLayer(0));
    r("currentAnimation", c.GetCurrentAnimation(0))("skeleton", &c.GetSkeleton());
    // The matrices are written in turn under one label, so a different number of them changes the
    // text just as a different entry does.
    for (const CommonUtilities::Matrix4x4<float>& entry : c.GetBoneTransforms())
    {
        r("palette", entry);
    }
}
void Read(Readings& r, const NodeScriptComponent& c)
{
    // Graph and editor are objects reached by pointer, so their presence is compared and not their
    // addresses, which need not match between two builds.
    r("graph", c.GetGraph() != nullptr)("editor", c.GetEditor() != nullptr);
}

// The readings of a component built on storage of that filling. Random start angles come from one fixed
// seed, so that both builds draw the same.
template <typename T>
std::string ReadBuiltOn(unsigned char filling)
{
    // The seed is set anew for each build, before the constructor can draw a number. Set once for
    // both, it would let the second build go on in the sequence where the first one stopped, and a
    // random start angle would differ without any member being unset.
    AIRandom::UseFixedSeed(57);
    Actor owner;
    Readings readings;
    {
        // The block ends the component's life before the random source is switched back and the
        // text is taken. The owner is declared outside it and so outlives the component that
        // points to it.
        const ComponentStorage::Built<T> component = ComponentStorage::BuildOn<T>(filling, &owner);
        // The owner enters as true or false, because its address may differ between the two calls.
        readings("owner", component->GetOwner() == &owner);
        // This call depends on T, but ordinary lookup sees only the overloads of this namespace
        // that stand above the template. A new reader must therefore be placed before ReadBuiltOn;
        // one added below it would not be found here.
        Read(readings, *component);
    }
    // Tests that run later in the same process must not inherit the fixed seed.
    AIRandom::UseRandomDevice();
    return readings.Text();
}
}  // namespace ZeroedGameplayComponents

// Components are built on zero-filled storage, but a build may drop the filling: every member starts from
// the value its class gives it, so a component reads the same whatever its storage held before.
TYPED_TEST(GameplayComponent, ReadsAsBuiltOnZerosWhateverItsStorageHeld)
{
    // The zero-filled build supplies the expected text, made afresh in the same run. A changed
    // default value needs no edit here, since both builds take it on and still agree.
    const std::string onZeros = ZeroedGameplayComponents::ReadBuiltOn<TypeParam>(ComponentStorage::Zeros);
    EXPECT_EQ(ZeroedGameplayComponents::ReadBuiltOn<TypeParam>(ComponentStorage::Pattern), onZeros);
}

// The engine's components whose libraries the world tests do not link, read the same way.
template <typename T>
class EngineComponentInTheGame : public ::testing::Test
{
};

using EngineComponentInTheGameTypes = ::testing::Types<Kiv::AnimatorComponent, NodeScriptComponent>;
// These two types form a suite of their own, so the add, find and remove check above does not run
// for them. Their Read overloads stand beside those of the gameplay components, because both
// suites go through the same ReadBuiltOn.
TYPED_TEST_SUITE(EngineComponentInTheGame, EngineComponentInTheGameTypes);

TYPED_TEST(EngineComponentInTheGame, ReadsAsBuiltOnZerosWhateverItsStorageHeld)
{
    const std::string onZeros = ZeroedGameplayComponents::ReadBuiltOn<TypeParam>(ComponentStorage::Zeros);
    EXPECT_EQ(ZeroedGameplayComponents::ReadBuiltOn<TypeParam>(ComponentStorage::Pattern), onZeros);
}
