/*
 * Owns the level's actors and runs their frame. Update culls against the first camera's frustum,
 * hands enemies to the AI manager instead of updating them itself, then turns the enemies nearest
 * the player into screen points for indicators. Cameras and players are looked up through the tag
 * lists that AddActorToTag fills. AddToOctree stores nothing until BuildOctree has run.
 */
#include "engine/world/Scene.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/Frustum.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/world/AIManager.h"
#include "engine/world/Actor.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Octree.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagRegistry.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"

namespace
{
const std::string CameraTag = "camera";
const std::string EnemyTag = "enemy";
const std::string PlayerTag = "player";
}  // namespace

Scene::Scene() = default;

Scene::~Scene()
{
    // Actors go first, while the octree, navigation graph and AI manager still exist.
    DeleteActors();
    octree.reset();
    navigationGraph.reset();
    aiManager.reset();
    // The current scene goes with it: until a load sets the next one there is none, rather than freed
    // memory that actors given tags would be listed in and path searches would look for crowds in.
    if (auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
        provider != nullptr && provider->scene == this)
    {
        provider->scene = nullptr;
    }
}

void Scene::DeleteActors()
{
    for (Actor* actor : actors)
    {
        delete actor;
    }
    actors.clear();
}

// The scene takes ownership: DeleteActors calls delete on each entry, so the actor must come from
// new and be added only once.
void Scene::AddActor(Actor* actor)
{
    actors.push_back(actor);
}

void Scene::AddActorToTag(const std::string& tag, Actor* actor)
{
    // Creates the list on first use and does not check for duplicates; an actor added twice is
    // listed twice until RemoveActorFromTags erases both entries.
    tagLists[tag].push_back(actor);
}

void Scene::RemoveActorFromTags(const Actor* actor)
{
    for (auto& [tag, list] : tagLists)
    {
        // The list stays in the map even when this empties it, which is why callers of FindTagList
        // test for an empty list as well as for null.
        std::erase(list, actor);
    }
}

const std::vector<Actor*>* Scene::FindTagList(const std::string& tag) const
{
    const auto it = tagLists.find(tag);
    return it == tagLists.end() ? nullptr : &it->second;
}

// Returns a copy, so the caller can add or remove tags while looping over it; FindTagList avoids
// the copy but exposes the live list.
std::vector<Actor*> Scene::GetActorsWithTag(const std::string& tag) const
{
    const std::vector<Actor*>* list = FindTagList(tag);
    return list != nullptr ? *list : std::vector<Actor*>{};
}

std::vector<Actor*> Scene::GetNearestActors(const Actor* actor, const std::vector<Actor*>& candidates,
                                            std::size_t count) const
{
    std::vector<std::pair<float, Actor*>> scratch;
    std::vector<Actor*> result;
    SelectNearest(actor, candidates, count, scratch, result);
    return result;
}

// Picks up to count active candidates closest to the actor, leaving out the actor itself. The
// result is not sorted by distance. Since out is cleared before candidates is read, the two must
// be different vectors.
void Scene::SelectNearest(const Actor* actor, const std::vector<Actor*>& candidates, std::size_t count,
                          std::vector<std::pair<float, Actor*>>& scratch, std::vector<Actor*>& out)
{
    out.clear();
    scratch.clear();
    if (actor == nullptr || count == 0 || candidates.empty())
    {
        return;
    }
    const CommonUtilities::Vector3<float> origin = actor->transform.GetPosition();
    for (Actor* candidate : candidates)
    {
        if (candidate == nullptr || candidate == actor || !candidate->IsActive())
        {
            continue;
        }
        // Squared lengths order the same way as lengths and save a square root per candidate.
        scratch.emplace_back((candidate->transform.GetPosition() - origin).LengthSqr(), candidate);
    }
    if (scratch.size() > count)
    {
        // A partial sort is enough: with squared distances 9, 1, 4 and count 2, the 4 lands at
        // index 1 with the 1 before it, and the resize drops the 9. The early return for a zero
        // count keeps count - 1 from wrapping.
        std::nth_element(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(count - 1),
                         scratch.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        scratch.resize(count);
    }
    for (const auto& entry : scratch)
    {
        out.push_back(entry.second);
    }
}

std::vector<CommonUtilities::Vector3<float>> Scene::GetActorPositions(const std::vector<Actor*>& list) const
{
    std::vector<CommonUtilities::Vector3<float>> positions;
    positions.reserve(list.size());
    for (const Actor* actor : list)
    {
        // Null entries are skipped, so the result can be shorter than the list and its indices
        // need not match.
        if (actor != nullptr)
        {
            positions.push_back(actor->transform.GetPosition());
        }
    }
    return positions;
}

void Scene::BuildOctree(const CommonUtilities::Vector3<float>& size,
                        const CommonUtilities::Vector3<float>& center)
{
    // Replaces the scene's tree with an empty one, so objects must be added after this call.
    octree = std::make_shared<Octree>(size, center);
}

void Scene::AddToOctree(Actor* actor, const CommonUtilities::Vector3<float>& center,
                        const CommonUtilities::Vector3<float>& size)
{
    if (actor == nullptr || !octree)
    {
        return;
    }
    auto object = std::make_shared<GridObject3D>(GridObject3D{actor, center, size});
    Node& root = octree->GetRoot();
    if (!root.Insert(object))
    {
        root.objects.push_back(std::move(object));  // nothing fits it: the root keeps it anyway
    }
}

void Scene::Update(float deltaSeconds)
{
    indicatorPoints.clear();

    std::optional<CommonUtilities::Frustum<float>> frustum;
    if (const std::vector<Actor*>* cameras = FindTagList(CameraTag);
        cameras && !cameras->empty() && cameras->front())
    {
        // A camera actor without a camera component culls nothing.
        if (const CameraComponent* camera = cameras->front()->GetComponent<CameraComponent>())
        {
            frustum = camera->GetFrustum();
        }
    }

    frameEnemies.clear();
    const std::uint32_t enemyTag = Kiv::TagRegistry::Get().Find(EnemyTag);
    for (Actor* actor : actors)
    {
        if (actor == nullptr)
        {
            continue;
        }
        // Tested before the active and static checks, so inactive and static enemies are also
        // passed to the AI manager.
        if (actor->HasTagNumber(enemyTag))
        {
            frameEnemies.push_back(actor);
            actor->inView = 1;
            continue;
        }
        // Neither update runs for these actors, and their inView keeps its previous value.
        if (!actor->IsActive() || actor->isStatic)
        {
            continue;
        }
        // Without a frustum the mesh is not even looked up, so a non-null mesh below also
        // guarantees that the frustum can be dereferenced.
        MeshComponent* mesh = frustum ? actor->GetComponent<MeshComponent>() : nullptr;
        if (mesh == nullptr)
        {
            actor->inView = 1;
            actor->Update(deltaSeconds);
            continue;
        }
        const bool inView = IntersectsFrustum(*frustum, mesh->GetWorldBounds());
        actor->inView = inView ? 1 : 0;
        if (inView)
        {
            actor->Update(deltaSeconds);
        }
        else
        {
            actor->CulledUpdate(deltaSeconds);
        }
    }

    // Runs after the loop so that it overrides any culling result the loop gave this actor.
    if (navigationGraph && navigationGraph->navMeshActor)
    {
        navigationGraph->navMeshActor->renderQueued = 1;
        navigationGraph->navMeshActor->inView = 1;
    }

    if (aiManager)
    {
        // Enemies are updated after the other actors, and before the indicators below read their
        // positions.
        aiManager->UpdateEnemies(deltaSeconds, frameEnemies);
    }

    const std::vector<Actor*>* players = FindTagList(PlayerTag);
    // With no player this stays null, and SelectNearest then leaves the result empty, so no
    // indicators are made.
    const Actor* player = players && !players->empty() ? players->front() : nullptr;
    const std::vector<Actor*>* enemies = FindTagList(EnemyTag);
    // Buffers kept between frames: the update allocates nothing once they have grown.
    if (enemies != nullptr)
    {
        SelectNearest(player, *enemies, IndicatorCount, nearestScratch, nearestEnemies);
    }
    else
    {
        // Without this, the pointers from the previous frame would be projected again.
        nearestEnemies.clear();
    }

    // An enemy that cannot be projected adds no point, so there may be fewer points than selected
    // enemies.
    for (const Actor* enemy : nearestEnemies)
    {
        CommonUtilities::Vector2<float> point;
        if (ProjectToScreen(
                enemy->transform.GetPosition() + CommonUtilities::Vector3<float>{0.0f, IndicatorHeight, 0.0f},
                point))
        {
            indicatorPoints.push_back(point);
        }
    }
}

// Projects through the first camera of the provider's current scene, which need not be this one.
// On false, screenPoint is left untouched. On true, it can still lie outside the window, as
// nothing clamps it to the edges.
bool Scene::ProjectToScreen(const CommonUtilities::Vector3<float>& worldPoint,
                            CommonUtilities::Vector2<float>& screenPoint) const
{
    const GraphicsEngine::ClientSize size = GraphicsEngine::GetInstance().GetClientSize();
    if (size.width == 0 || size.height == 0)
    {
        return false;  // minimised: no pixels to project onto
    }
    const auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    if (provider == nullptr || provider->scene == nullptr)
    {
        return false;
    }
    const std::vector<Actor*>* cameras = provider->scene->FindTagList(CameraTag);
    if (cameras == nullptr || cameras->empty() || cameras->front() == nullptr)
    {
        return false;
    }
    Actor* cameraActor = cameras->front();
    const CameraComponent* camera = cameraActor->GetComponent<CameraComponent>();
    if (camera == nullptr)
    {
        return false;
    }
    const CommonUtilities::Matrix4x4<float>& frame = cameraActor->transform;
    // Normalising removes any scale in the camera's transform, which would otherwise distort the
    // dot products below.
    const CommonUtilities::Vector3<float> right = frame.GetRight().GetNormalized();
    const CommonUtilities::Vector3<float> up = frame.GetUp().GetNormalized();
    const CommonUtilities::Vector3<float> forward = frame.GetForward().GetNormalized();
    const CommonUtilities::Vector3<float> d = worldPoint - frame.GetPosition();

    const float depth = d.Dot(forward);
    // Must precede the divisions by depth: zero has no projection, and a negative depth would
    // mirror the point.
    if (depth <= MinimumDepth)
    {
        return false;
    }
    const float width = static_cast<float>(size.width);
    const float height = static_cast<float>(size.height);
    // The field of view is horizontal and in degrees; v is h divided by the aspect ratio. At 90
    // degrees in a 1600 by 800 window, h is 1 and v is 0.5, so a point 10 ahead, 5 right and 2.5
    // up lands at (1200, 200). The y term is subtracted because screen y grows downwards.
    const float h = std::tan(camera->GetProjection().GetFov() * 3.14159265f / 180.0f / 2.0f);
    const float v = std::tan(std::atan(h / (width / height)));
    screenPoint.x = (d.Dot(right) / (h * depth) + 1.0f) * 0.5f * width;
    screenPoint.y = (1.0f - d.Dot(up) / (v * depth)) * 0.5f * height;
    return true;
}

void Scene::Clear()
{
    // The AI manager and navigation graph are replaced while the old actors still exist; the
    // actors are deleted last.
    aiManager = std::make_unique<AIManager>();
    navigationGraph = std::make_unique<NavigationGraph>();
    DeleteActors();
}

Actor* FindFirstActorWithTag(const std::string& tag)
{
    const auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    if (provider == nullptr || provider->scene == nullptr)
    {
        return nullptr;
    }
    const std::vector<Actor*>* list = provider->scene->FindTagList(tag);
    // New entries go to the back of a tag list, so the front is the earliest-tagged actor still
    // listed.
    return list == nullptr || list->empty() ? nullptr : list->front();
}
