#include "game/gameplay/AIBehaviourCore.h"

AIBehaviourCore::AIBehaviourCore(Actor* owner) : Component(owner) {}

AIBehaviourCore::~AIBehaviourCore() = default;
