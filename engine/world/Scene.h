#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

class Actor;
class AIManager;
class NavigationGraph;
class Octree;

// The current level: it owns the actors, keeps a list of actors per tag, holds the enemy AI and the
// navigation graph, and owns the octree of static meshes that the renderer culls.
class Scene
{
public:
    static constexpr std::size_t IndicatorCount = 24;
    static constexpr float IndicatorHeight = 200.0f;
    static constexpr float MinimumDepth = 1e-6f;

    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // The scene owns the actor from now on.
    void AddActor(Actor* actor);
    // Duplicates are not filtered.
    void AddActorToTag(const std::string& tag, Actor* actor);
    // Takes the actor out of every tag list (an actor that is destroyed before the scene owns it).
    void RemoveActorFromTags(const Actor* actor);
    std::vector<Actor*> GetActorsWithTag(const std::string& tag) const;
    // Up to count of the candidates nearest to the actor (not itself, active, not null). When more
    // qualify, their order is not specified.
    std::vector<Actor*> GetNearestActors(const Actor* actor, const std::vector<Actor*>& candidates,
                                         std::size_t count) const;
    std::vector<CommonUtilities::Vector3<float>> GetActorPositions(const std::vector<Actor*>& actors) const;

    void BuildOctree(const CommonUtilities::Vector3<float>& size,
                     const CommonUtilities::Vector3<float>& center);
    void AddToOctree(Actor* actor, const CommonUtilities::Vector3<float>& center,
                     const CommonUtilities::Vector3<float>& size);

    // The frame update of the world.
    void Update(float deltaSeconds);
    // World point to pixels in the render window, seen by the first "camera" actor of the current scene.
    // False behind the camera, without a camera, or while the window has no area.
    bool ProjectToScreen(const CommonUtilities::Vector3<float>& worldPoint,
                         CommonUtilities::Vector2<float>& screenPoint) const;
    // Fresh AI manager and navigation graph, no actors. Tag lists and the octree stay.
    void Clear();

    const std::vector<Actor*>& GetActors() const { return actors; }
    const std::vector<CommonUtilities::Vector2<float>>& GetIndicatorPoints() const { return indicatorPoints; }
    const std::vector<Actor*>& GetNearestEnemies() const { return nearestEnemies; }
    AIManager* GetAIManager() const { return aiManager.get(); }
    NavigationGraph* GetNavigationGraph() const { return navigationGraph.get(); }
    const std::shared_ptr<Octree>& GetOctree() const { return octree; }

    // The tag's list without a copy, or null when the tag has none.
    const std::vector<Actor*>* FindTagList(const std::string& tag) const;

private:
    void DeleteActors();
    static void SelectNearest(const Actor* actor, const std::vector<Actor*>& candidates, std::size_t count,
                              std::vector<std::pair<float, Actor*>>& scratch, std::vector<Actor*>& out);

    std::vector<Actor*> actors;
    std::unordered_map<std::string, std::vector<Actor*>> tagLists;
    std::vector<CommonUtilities::Vector2<float>> indicatorPoints;
    std::vector<Actor*> nearestEnemies;
    std::unique_ptr<AIManager> aiManager;
    std::unique_ptr<NavigationGraph> navigationGraph;
    std::shared_ptr<Octree> octree;
    std::vector<Actor*> frameEnemies;  // reused every frame
    std::vector<std::pair<float, Actor*>> nearestScratch;
};

// The first actor of the tag's list in the current scene, or null.
Actor* FindFirstActorWithTag(const std::string& tag);
