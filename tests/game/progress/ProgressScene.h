/*
 * Gives progress tests a level scene they can fill with actors and replace, and records the
 * progress events that managers raise. SetUp publishes the scene through the provider and
 * subscribes to four event types; each event becomes a name and a number in one shared log, so a
 * test can check order and values together. TearDown undoes this before the physics world goes.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/physics/RigidActor.h"
#include "tests/engine/world/physics/PhysicsTestSupport.h"

// A level scene published by the scene provider over a real physics scene, and a log of the progress
// events in the order they were raised.
class ProgressScene : public PhysicsTest::PhysicsWorld
{
protected:
    using Vec3 = CommonUtilities::Vector3<float>;

    // One logged event. The defaulted comparison is exact for the float as well, with no
    // tolerance.
    struct Raised
    {
        std::string what;
        float value;
        bool operator==(const Raised&) const = default;
    };

    // The provider must be registered before NewScene, which fetches it and dereferences the
    // result.
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        NewScene();
        Listen<RiveEvent::SetCollectedCollectibles>("collected", [](const auto& e) { return e.myCount; });
        Listen<GameEvent::UpdateCollectibleProgress>("collectibleProgress",
                                                     [](const auto& e) { return e.myProgress; });
        // This event is logged with a constant 0, so only its name and place in the log matter.
        Listen<GameEvent::MoveShipCrewmate>("moveShipCrewmate", [](const auto&) { return 0.0f; });
        Listen<GameEvent::UpdateCrewmateProgress>("crewmateProgress",
                                                  [](const auto& e) { return e.myProgress; });
    }

    // The order matters: the listeners capture this fixture and so go first, the provider then
    // drops its pointer before the scene is freed, and the actors are destroyed while the physics
    // world still exists.
    void TearDown() override
    {
        for (auto& stop : unsubscribe)
        {
            stop();
        }
        Provider().scene = nullptr;
        scene.reset();
        PhysicsWorld::TearDown();
    }

    // Replaces the scene, as a level load does: the old actors are destroyed.
    void NewScene()
    {
        // Cleared first, so the provider never points at a scene that is being destroyed.
        Provider().scene = nullptr;
        scene = std::make_unique<Scene>();
        Provider().scene = scene.get();
    }

    static Kiv::SceneProvider& Provider() { return *Kiv::ServiceRegistry::Get<Kiv::SceneProvider>(); }

    // The scene takes over the new actor, so the returned reference holds only until the next
    // NewScene or TearDown.
    Actor& Add(std::vector<std::string> tags, const Vec3& position = {})
    {
        auto* actor = new Actor();
        actor->transform.SetPosition(position);
        actor->scale = {1, 1, 1};
        actor->SetTags(std::move(tags));
        scene->AddActor(actor);
        return *actor;
    }

    // A trigger sphere at the actor, as the spawner gives pickups.
    static RigidBodyComponent& AddSphere(Actor& actor)
    {
        PhysXComponentRecord record;
        record.radius = 30.0f;
        record.actorType = PhysXActorType::Trigger;
        record.geometryType = PhysXGeometryType::Sphere;
        auto* body = actor.AddComponent<RigidBodyComponent>();
        body->Init(&record);
        return *body;
    }

    static bool CollisionOn(Actor& actor)
    {
        return actor.GetComponent<RigidBodyComponent>()->GetBody()->IsCollisionEnabled();
    }

    static Vec3 BodyPosition(Actor& actor)
    {
        CommonUtilities::Matrix4x4<float> pose;
        actor.GetComponent<RigidBodyComponent>()->GetTransform(pose);
        return pose.GetPosition();
    }

    // T is named by the caller and value picks the number to log, cast to float. An
    // UpdateCrewmateProgress with progress 0.5 is stored as crewmateProgress and 0.5.
    template <typename T, typename Value>
    void Listen(std::string name, Value value)
    {
        auto listener = Kiv::Event::Subscribe<T>(
            [this, name, value](const T& event) {
                raised.push_back({name, static_cast<float>(value(event))});
            });
        // The closure keeps its own copy of the listener handle, so the pointer is still valid
        // when TearDown unsubscribes.
        unsubscribe.push_back([listener] { Kiv::Event::Unsubscribe<T>(listener.get()); });
    }

    std::unique_ptr<Scene> scene;
    std::vector<Raised> raised;
    std::vector<std::function<void()>> unsubscribe;
};
