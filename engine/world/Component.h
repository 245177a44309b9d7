#pragma once

class Actor;
struct ComponentRecord;
struct CollisionInfo;

// Base of every component. A component belongs to exactly one actor, which creates and destroys it.
class Component
{
public:
    explicit Component(Actor* owner) : owner(owner) {}
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    // The level record that created the component.
    virtual void Init(const ComponentRecord& record);
    // The actor is outside the camera frustum this frame.
    virtual void CulledUpdate(float deltaSeconds);
    // The actor is visible, or cannot be culled.
    virtual void Update(float deltaSeconds);
    // Nothing calls this; it keeps the slot order of the operations.
    virtual void Reserved();
    virtual void OnCollisionStay(const CollisionInfo& info);
    virtual void OnCollisionEnter(const CollisionInfo& info);
    virtual void OnCollisionExit(const CollisionInfo& info);

    Actor* GetOwner() const { return owner; }

protected:
    Actor* owner = nullptr;
};
