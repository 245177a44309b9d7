/*
 * Gives the virtual operations of a component empty defaults, so a subclass overrides only those
 * it reacts to.
 */
#include "engine/world/Component.h"

Component::~Component() = default;
void Component::Init(const ComponentRecord&) {}
void Component::CulledUpdate(float) {}
void Component::Update(float) {}
void Component::Reserved() {}
void Component::OnCollisionStay(const CollisionInfo&) {}
void Component::OnCollisionEnter(const CollisionInfo&) {}
void Component::OnCollisionExit(const CollisionInfo&) {}
