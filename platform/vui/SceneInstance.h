#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vui/FileModel.h"
#include "platform/vui/InstanceTree.h"
#include "platform/vui/PropertyInstance.h"

namespace Kiv::Vui
{
class ArtboardInstance;
class Renderer;
class ViewModelInstance;

// An artboard's scene: its rules and timelines running over the artboard. Each advance, in this order:
// the pointer events queued since the last advance (enter and exit, down, up over the topmost node under
// the pointer and its ancestors), the rules of properties changed since the last advance, the rules whose
// delay has run out, the playing timelines (their keys and their timed actions), and last the data
// bindings. Actions may change properties, which runs their rules within the same advance (a chain that
// does not settle is cut off). Everything is deterministic: the same advances and events give the same
// result. The scene holds the view-model tree's lock while it advances; change callbacks of properties its
// actions wrote are called after it has released it.
class SceneInstance
{
public:
    // Rounds of property-change rules per advance step before a chain of rules is cut off.
    static constexpr std::size_t MaxChangeRounds = 64;
    static constexpr std::size_t MaxQueuedPointerEvents = 64;
    // Laps of a looping timeline whose timed actions run within one advance; a longer step skips the rest.
    static constexpr std::size_t MaxLapsPerAdvance = 16;

    explicit SceneInstance(ArtboardInstance& artboard);
    // Never touches the artboard, which may already be gone.
    ~SceneInstance();
    SceneInstance(const SceneInstance&) = delete;
    SceneInstance& operator=(const SceneInstance&) = delete;

    // Resolves the rules' property paths in the instance; rules and actions whose paths it lacks are left
    // out (the paths are added to `unresolved`).
    void BindViewModelInstance(std::shared_ptr<ViewModelInstance> instance,
                               std::vector<std::string>* unresolved);

    // Negative and non-finite times count as 0.
    void AdvanceAndApply(float seconds);

    // Pointer events in artboard units, taken at the next advance.
    void PointerMove(float x, float y);
    void PointerDown(float x, float y);
    void PointerUp(float x, float y);

    void Draw(Renderer& renderer);

    ArtboardInstance& Artboard() const { return artboard; }
    float ElapsedSeconds() const { return static_cast<float>(elapsed); }
    // -1 for a timeline the artboard does not have.
    float TimelineTime(std::string_view name) const;
    bool IsPlaying(std::string_view name) const;

private:
    struct PointerEvent
    {
        enum class Type : std::uint8_t
        {
            Move,
            Down,
            Up,
        };
        Type type;
        float x;
        float y;
    };
    struct Action
    {
        const ActionDefinition* definition;
        PropertyInstance* property;  // null for play
    };
    struct Condition
    {
        const ConditionDefinition* definition;
        PropertyInstance* property;
    };
    struct Rule
    {
        const RuleDefinition* definition;
        PropertyInstance* property = nullptr;  // change rules
        std::vector<Condition> conditions;
        std::vector<Action> actions;
        bool usable = true;  // false when a property of its event or conditions is missing
        bool done = false;   // after rules fire once
    };
    struct TimelineState
    {
        double time = 0.0;
        bool playing = false;
        bool fresh = false;  // started and not yet advanced: actions at time 0 are still due
        std::vector<std::vector<Action>> events;  // per timed event
    };

    void Unbind();
    std::vector<Action> ResolveActions(const std::vector<ActionDefinition>& definitions,
                                       std::vector<std::string>* unresolved) const;
    void HandlePointer(const PointerEvent& event);
    void RunPointerRules(RuleTrigger trigger, std::uint32_t node);
    void DrainChanges();
    bool ConditionsHold(const Rule& rule) const;
    void Run(const std::vector<Action>& actions);
    void Play(std::size_t timeline);
    void AdvanceTimeline(std::size_t index, double seconds);
    void ApplyTracks(std::size_t index);

    ArtboardInstance& artboard;
    std::shared_ptr<ViewModelInstance> viewModel;
    std::vector<Rule> rules;
    std::vector<TimelineState> timelines;
    ChangeInbox inbox;
    std::vector<PropertyInstance*> processing;
    std::vector<PointerEvent> pointerEvents;
    std::vector<std::uint8_t> hovered;
    std::vector<std::uint8_t> nextHovered;
    std::vector<PropertyInstance::Pending> deferred;
    double elapsed = 0.0;
    bool started = false;
};
}  // namespace Kiv::Vui
