/*
 * Gives the enemy code its view of the world by forwarding to the physics query, the service
 * registry and the engine timer. Scene, graph and player are looked up anew on each call, so
 * nothing here goes stale when the scene changes. A missing service yields null or zero, which
 * callers have to check.
 */
#include "game/gameplay/ai/AIWorld.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Timer.h"
#include "engine/core/math/FastMath.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"

namespace AIWorld
{
bool CastRay(const Point& origin, const Point& direction, float length, const Actor* ignore, QueryHit& hit)
{
    RaycastQuery ray;
    ray.origin = origin;
    ray.direction = direction;
    ray.maxDistance = length;
    ray.ignore = ignore;
    // The hit is the caller's object; its fields matter only when this returns true.
    return ray.Raycast(hit, Kiv::QueryFlag::Static | Kiv::QueryFlag::Dynamic);
}

Scene* CurrentScene()
{
    const auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    return provider != nullptr ? provider->scene : nullptr;
}

NavigationGraph* Graph()
{
    Scene* scene = CurrentScene();
    return scene != nullptr ? scene->GetNavigationGraph() : nullptr;
}

Actor* FindPlayer()
{
    // Static, so the string is built once and not on every look-up.
    static const std::string PlayerTag = "player";
    const auto* tags = Kiv::ServiceRegistry::Get<Kiv::TagQueryService>();
    return tags != nullptr ? tags->FindFirstActorWithTag(PlayerTag) : nullptr;
}

float FrameTime()
{
    const Kiv::Timer* timer = Kiv::Engine::GetTimer();
    return timer != nullptr ? timer->GetDeltaTime() : 0.0f;
}

float Distance(const Point& a, const Point& b)
{
    // An estimate, so compare it with thresholds and do not expect exact equality.
    return CommonUtilities::FastSqrt((b - a).LengthSqr());
}
}  // namespace AIWorld
