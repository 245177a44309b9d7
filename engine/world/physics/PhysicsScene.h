#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/physics/PhysicsPose.h"

class Actor;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace Kiv
{
class ControllerManager;
class PhysicsObject;
class RigidActor;

// A trigger pair that began or ended overlapping in the last step.
struct TriggerEvent
{
    PhysicsObject* trigger = nullptr;
    PhysicsObject* other = nullptr;
    bool enter = false;
};

// A dynamic body that moved in the last step, with its new pose.
struct PoseUpdate
{
    Actor* owner = nullptr;
    PhysicsPose pose;
};

// One Bullet world (single-threaded, stepped once per call) with its bodies and controllers. Centimetres
// and seconds; gravity (0, -981, 0).
class PhysicsScene
{
public:
    PhysicsScene(float toleranceLength, float toleranceSpeed);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    btDiscreteDynamicsWorld& GetWorld() const { return *world; }
    ControllerManager& GetControllerManager() const { return *controllers; }

    // Takes ownership and adds the body to the world.
    RigidActor* AddRigidActor(std::unique_ptr<RigidActor> actor);
    std::uint32_t NextObjectId() { return nextObjectId++; }
    float GetToleranceLength() const { return toleranceLength; }

    // Advances the world by exactly dt, then lists the moved dynamic bodies that have an owner and the
    // trigger pairs that began or ended (ordered by trigger, then by the other object).
    void Step(float dt, std::vector<PoseUpdate>& poses, std::vector<TriggerEvent>& triggerEvents);

    // Every step, and every object added to a world, removed from it or moved there, in any scene: a query
    // asked again with the same count since gets the same answer. Any thread.
    static std::uint64_t GetChangeCount() { return changeCount.load(std::memory_order_relaxed); }

    // Used by the objects of this scene.
    void AddToWorld(PhysicsObject& object);
    void RemoveFromWorld(PhysicsObject& object);
    void UpdateBounds(PhysicsObject& object);
    // Counts a change that queries can see (null: not one object's).
    static void NoteChange(PhysicsObject* object);

private:
    struct TriggerPair
    {
        std::uint32_t triggerId;
        std::uint32_t otherId;
        PhysicsObject* trigger;
        PhysicsObject* other;
        bool operator<(const TriggerPair& o) const
        {
            return triggerId != o.triggerId ? triggerId < o.triggerId : otherId < o.otherId;
        }
        bool operator==(const TriggerPair& o) const
        {
            return triggerId == o.triggerId && otherId == o.otherId;
        }
    };

    void CollectTriggerPairs();

    // Levels are built on the loading thread while the main thread plays.
    static inline std::atomic<std::uint64_t> changeCount{0};

    float toleranceLength;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<RigidActor>> bodies;
    std::vector<RigidActor*> dynamicBodies;
    std::vector<RigidActor*> triggers;
    std::unique_ptr<ControllerManager> controllers;
    std::vector<TriggerPair> previousPairs;
    std::vector<TriggerPair> currentPairs;
    // The objects a trigger may report, gathered each step (scratch kept for its capacity): those that move
    // (dynamic and kinematic bodies, capsules) and the triggers.
    std::vector<btCollisionObject*> movingCandidates;
    std::vector<btCollisionObject*> triggerCandidates;
    std::uint32_t nextObjectId = 1;
};
}  // namespace Kiv
