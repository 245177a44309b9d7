#pragma once
#include <cstdint>

#include "engine/core/math/Vector3.h"

class Actor;
class btCollisionObject;

namespace Kiv
{
class PhysicsScene;

// What a physics object is to the simulation, the queries and the triggers.
enum class PhysicsObjectKind : std::uint8_t
{
    Static,
    Dynamic,
    Kinematic,
    Trigger,
    Controller,
};

// Broadphase groups. Triggers take part in no broadphase pair: their overlaps are tested after each step.
namespace PhysicsGroup
{
inline constexpr int Dynamic = 1;
inline constexpr int Static = 2;
inline constexpr int Kinematic = 4;
inline constexpr int Trigger = 16;
inline constexpr int Controller = 32;
}  // namespace PhysicsGroup

// The common part of rigid actors and character capsules: one Bullet collision object, the owning actor
// (the user data every query and event reports) and an id that orders events deterministically.
class PhysicsObject
{
public:
    PhysicsObject(PhysicsScene& scene, PhysicsObjectKind kind, Actor* owner, std::uint32_t id)
        : scene(&scene), owner(owner), id(id), kind(kind)
    {
    }
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;
    virtual ~PhysicsObject() = default;

    Actor* GetOwner() const { return owner; }
    // Queries that ignore an actor see the change.
    void SetOwner(Actor* actor);
    PhysicsObjectKind GetKind() const { return kind; }
    bool IsTrigger() const { return kind == PhysicsObjectKind::Trigger; }
    // Static and trigger bodies answer the "static" query flag; everything else the "dynamic" one.
    bool IsStaticKind() const
    {
        return kind == PhysicsObjectKind::Static || kind == PhysicsObjectKind::Trigger;
    }
    bool IsCollisionEnabled() const { return collisionEnabled; }
    // Triggers take no part in each other's reports, unless one asks: a trigger that reports triggers also
    // reports every trigger it overlaps that does not itself ask (so that no pair is reported twice).
    void SetReportsTriggers(bool on) { reportsTriggers = on; }
    bool ReportsTriggers() const { return reportsTriggers; }
    std::uint32_t GetId() const { return id; }
    PhysicsScene& GetScene() const { return *scene; }
    // How often this object was added to or removed from its world or moved there (see
    // PhysicsScene::GetChangeCount).
    std::uint64_t GetChangeCount() const { return changes; }
    virtual btCollisionObject* GetCollisionObject() const = 0;
    // The world-space box around the object's shape where it stands now.
    void GetWorldBounds(CommonUtilities::Vector3<float>& lowest,
                        CommonUtilities::Vector3<float>& highest) const;

    // The object behind a Bullet collision object of one of our scenes, or null.
    static PhysicsObject* FromCollisionObject(const btCollisionObject* object);

protected:
    PhysicsScene* scene;
    Actor* owner;
    std::uint32_t id;
    PhysicsObjectKind kind;
    bool collisionEnabled = true;
    bool reportsTriggers = false;

private:
    friend class PhysicsScene;
    std::uint64_t changes = 0;
};
}  // namespace Kiv
