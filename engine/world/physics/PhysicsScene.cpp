#include "engine/world/physics/PhysicsScene.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/world/physics/BulletConversions.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/ControllerManager.h"
#include "engine/world/physics/RigidActor.h"

namespace Kiv
{
namespace
{
// Broadphase group and mask of an object kind. Triggers pair with nothing in the broadphase; their
// overlaps are tested after the step.
void GroupOf(PhysicsObjectKind kind, int& group, int& mask)
{
    switch (kind)
    {
        case PhysicsObjectKind::Dynamic:
            group = PhysicsGroup::Dynamic;
            mask = PhysicsGroup::Dynamic | PhysicsGroup::Static | PhysicsGroup::Kinematic |
                   PhysicsGroup::Controller;
            return;
        case PhysicsObjectKind::Static:
            group = PhysicsGroup::Static;
            mask = PhysicsGroup::Dynamic;
            return;
        case PhysicsObjectKind::Kinematic:
            group = PhysicsGroup::Kinematic;
            mask = PhysicsGroup::Dynamic;
            return;
        case PhysicsObjectKind::Controller:
            group = PhysicsGroup::Controller;
            mask = PhysicsGroup::Dynamic;
            return;
        case PhysicsObjectKind::Trigger:
            group = PhysicsGroup::Trigger;
            mask = 0;
            return;
    }
}

// Objects a trigger reports: moving bodies, kinematic bodies and character capsules, never a static body;
// another trigger only when this one reports triggers and the other does not.
class TriggerOverlapCallback final : public btCollisionWorld::ContactResultCallback
{
public:
    TriggerOverlapCallback(const PhysicsObject& trigger, std::vector<PhysicsObject*>& found)
        : trigger(trigger.GetCollisionObject()), reportsTriggers(trigger.ReportsTriggers()), found(found)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const PhysicsObject* other = PhysicsObject::FromCollisionObject(object);
        if (other == nullptr || object == trigger || !other->IsCollisionEnabled())
        {
            return false;
        }
        if (other->IsTrigger())
        {
            return reportsTriggers && !other->ReportsTriggers();
        }
        return !other->IsStaticKind();
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override
    {
        if (point.getDistance() >= 0.0f)
        {
            return 0.0f;
        }
        const btCollisionObject* object =
            a->getCollisionObject() == trigger ? b->getCollisionObject() : a->getCollisionObject();
        PhysicsObject* other = PhysicsObject::FromCollisionObject(object);
        if (other != nullptr && (found.empty() || found.back() != other))
        {
            found.push_back(other);
        }
        return 0.0f;
    }

private:
    const btCollisionObject* trigger;
    bool reportsTriggers;
    std::vector<PhysicsObject*>& found;
};
}  // namespace

PhysicsScene::PhysicsScene(float toleranceLength, float toleranceSpeed)
    : toleranceLength(toleranceLength),
      configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get())),
      controllers(std::make_unique<ControllerManager>(*this))
{
    world->setGravity(btVector3(0.0f, -981.0f, 0.0f));
    // Bullet's thresholds assume metres; ours are centimetres.
    btContactSolverInfo& info = world->getSolverInfo();
    info.m_restitutionVelocityThreshold = 0.2f * toleranceSpeed;
    info.m_splitImpulsePenetrationThreshold *= toleranceLength;
    info.m_linearSlop *= toleranceLength;
    world->getDispatchInfo().m_allowedCcdPenetration *= toleranceLength;
}

PhysicsScene::~PhysicsScene()
{
    controllers.reset();
    for (const auto& body : bodies)
    {
        if (body->IsCollisionEnabled())
        {
            world->removeRigidBody(&body->GetBody());
        }
    }
    dynamicBodies.clear();
    triggers.clear();
    bodies.clear();
    world.reset();
}

RigidActor* PhysicsScene::AddRigidActor(std::unique_ptr<RigidActor> actor)
{
    RigidActor* raw = actor.get();
    bodies.push_back(std::move(actor));
    if (raw->GetKind() == PhysicsObjectKind::Dynamic)
    {
        dynamicBodies.push_back(raw);
    }
    if (raw->IsTrigger())
    {
        triggers.push_back(raw);
    }
    AddToWorld(*raw);
    return raw;
}

void PhysicsScene::NoteChange(PhysicsObject* object)
{
    changeCount.fetch_add(1, std::memory_order_relaxed);
    if (object != nullptr)
    {
        ++object->changes;
    }
}

void PhysicsScene::AddToWorld(PhysicsObject& object)
{
    NoteChange(&object);
    int group = 0;
    int mask = 0;
    GroupOf(object.GetKind(), group, mask);
    if (object.GetKind() == PhysicsObjectKind::Controller)
    {
        world->addCollisionObject(object.GetCollisionObject(), group, mask);
        return;
    }
    auto* body = static_cast<btRigidBody*>(object.GetCollisionObject());
    const bool keepGravity = !(body->getFlags() & BT_DISABLE_WORLD_GRAVITY);
    world->addRigidBody(body, group, mask);
    if (!keepGravity)
    {
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
}

void PhysicsScene::RemoveFromWorld(PhysicsObject& object)
{
    NoteChange(&object);
    if (object.GetKind() == PhysicsObjectKind::Controller)
    {
        world->removeCollisionObject(object.GetCollisionObject());
        return;
    }
    world->removeRigidBody(static_cast<btRigidBody*>(object.GetCollisionObject()));
}

void PhysicsScene::UpdateBounds(PhysicsObject& object)
{
    NoteChange(&object);
    world->updateSingleAabb(object.GetCollisionObject());
}

void PhysicsScene::Step(float dt, std::vector<PoseUpdate>& poses, std::vector<TriggerEvent>& triggerEvents)
{
    NoteChange(nullptr);
    // No sub-steps and no interpolation: exactly one step of dt.
    world->stepSimulation(dt, 0, dt);

    for (RigidActor* body : dynamicBodies)
    {
        if (body->GetOwner() != nullptr && body->IsCollisionEnabled() && body->GetBody().isActive())
        {
            poses.push_back({body->GetOwner(), body->GetGlobalPose()});
        }
    }

    if (triggers.empty() && previousPairs.empty())
    {
        return;
    }
    CollectTriggerPairs();
    // Both lists are sorted: one merge walk finds the pairs that began and those that ended.
    std::size_t p = 0;
    std::size_t c = 0;
    while (p < previousPairs.size() || c < currentPairs.size())
    {
        if (c == currentPairs.size() || (p < previousPairs.size() && previousPairs[p] < currentPairs[c]))
        {
            triggerEvents.push_back({previousPairs[p].trigger, previousPairs[p].other, false});
            ++p;
        }
        else if (p == previousPairs.size() || currentPairs[c] < previousPairs[p])
        {
            triggerEvents.push_back({currentPairs[c].trigger, currentPairs[c].other, true});
            ++c;
        }
        else
        {
            ++p;
            ++c;
        }
    }
    previousPairs.swap(currentPairs);
}

void PhysicsScene::CollectTriggerPairs()
{
    currentPairs.clear();
    // A trigger reports nothing of the static group, and another trigger only when it reports triggers
    // itself: what most triggers can report (the player, enemies, moving bodies) is a handful of objects
    // against a level's hundreds of static pieces and pickups. Each trigger is tested against those alone,
    // by the same broadphase volumes a query of the whole tree meets, not by walking the tree through every
    // static piece its bounds overlap (a large kill volume overlaps them all, every step).
    movingCandidates.clear();
    triggerCandidates.clear();
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
    {
        btCollisionObject* object = objects[i];
        const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        if (proxy == nullptr || proxy->m_collisionFilterGroup == PhysicsGroup::Static)
        {
            continue;
        }
        (proxy->m_collisionFilterGroup == PhysicsGroup::Trigger ? triggerCandidates : movingCandidates)
            .push_back(object);
    }
    static thread_local std::vector<PhysicsObject*> found;
    for (RigidActor* trigger : triggers)
    {
        if (!trigger->IsCollisionEnabled())
        {
            continue;
        }
        found.clear();
        btCollisionObject* triggerObject = trigger->GetCollisionObject();
        btVector3 boundsMin;
        btVector3 boundsMax;
        triggerObject->getCollisionShape()->getAabb(triggerObject->getWorldTransform(), boundsMin, boundsMax);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(boundsMin, boundsMax);
        TriggerOverlapCallback callback(*trigger, found);
        const auto test = [&](const std::vector<btCollisionObject*>& candidates)
        {
            for (btCollisionObject* other : candidates)
            {
                // The broadphase keeps each object's volume (its bounds when last updated, with a margin) in
                // its tree leaf; a query of the tree reports exactly the objects whose leaf meets the bounds.
                const auto* proxy = static_cast<const btDbvtProxy*>(other->getBroadphaseHandle());
                if (other == triggerObject || !Intersect(proxy->leaf->volume, bounds) ||
                    !callback.needsCollision(other->getBroadphaseHandle()))
                {
                    continue;
                }
                world->contactPairTest(triggerObject, other, callback);
            }
        };
        test(movingCandidates);
        if (trigger->ReportsTriggers())
        {
            test(triggerCandidates);
        }
        for (PhysicsObject* other : found)
        {
            currentPairs.push_back({trigger->GetId(), other->GetId(), trigger, other});
        }
    }
    std::sort(currentPairs.begin(), currentPairs.end());
    currentPairs.erase(std::unique(currentPairs.begin(), currentPairs.end()), currentPairs.end());
}
}  // namespace Kiv
