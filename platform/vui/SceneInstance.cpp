/*
 * Runs a scene: pointer events, elapsed time and property changes trigger rules, and timelines run
 * timed actions and write key-frame values into the artboard. Binding resolves the definition's
 * paths to property pointers once, and the advance then works on those pointers under the tree's
 * lock. Pointer calls only queue events. AdvanceAndApply handles these first, then delayed rules,
 * then timelines, and works off the resulting property changes after each stage. Rules and actions
 * point into the artboard's definition, so the artboard must outlive the scene.
 */
#include "platform/vui/SceneInstance.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/vui/ArtboardContent.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/Color.h"
#include "platform/vui/ViewModelInstance.h"

namespace Kiv::Vui
{
namespace
{
// Maps the linear fraction between two keys to an eased one. Hold stays at 0, so the earlier key's
// value lasts until the next key is reached. At 0.5 EaseIn gives 0.125 and EaseOut 0.875.
// EaseInOut gives 0.0625 at 0.25 and 0.9375 at 0.75, and its two halves meet at 0.5.
float Ease(Interpolation interpolation, float f)
{
    switch (interpolation)
    {
        case Interpolation::Hold:
            return 0.0f;
        case Interpolation::EaseIn:
            return f * f * f;
        case Interpolation::EaseOut:
        {
            const float g = 1.0f - f;
            return 1.0f - g * g * g;
        }
        case Interpolation::EaseInOut:
        {
            if (f < 0.5f)
            {
                return 4.0f * f * f * f;
            }
            const float g = -2.0f * f + 2.0f;
            return 1.0f - g * g * g * 0.5f;
        }
        case Interpolation::Linear:
            break;
    }
    return f;
}

}  // namespace

SceneInstance::SceneInstance(ArtboardInstance& artboard) : artboard(artboard)
{
    const ArtboardDefinition& definition = artboard.Definition();
    hovered.assign(definition.nodes.size(), 0);
    nextHovered.assign(definition.nodes.size(), 0);
    timelines.resize(definition.timelines.size());
    // Binding nothing still builds the rules and timeline actions, so those that need no property
    // work without a view model.
    BindViewModelInstance(nullptr, nullptr);
}

SceneInstance::~SceneInstance()
{
    Unbind();
}

void SceneInstance::Unbind()
{
    if (viewModel == nullptr)
    {
        return;
    }
    // The scene may hold the last reference to the instance, whose tree owns the lock: the reference is
    // released only after the lock is.
    const std::shared_ptr<ViewModelInstance> released = std::move(viewModel);
    std::lock_guard lock(released->Tree().mutex);
    for (Rule& rule : rules)
    {
        // Must be the same test under which binding counted the watcher, or the count drifts. The
        // rules keep their pointers after this, so the caller has to rebuild or destroy them.
        if (rule.property != nullptr && rule.usable)
        {
            --rule.property->watchers;
        }
    }
    // Done under the lock, so no writer can reach the inbox of a scene that is going away.
    auto& inboxes = released->Tree().inboxes;
    inboxes.erase(std::remove(inboxes.begin(), inboxes.end(), &inbox), inboxes.end());
}

// Turns action definitions into actions with their property looked up in the bound instance. An
// action whose path leads nowhere is dropped while its neighbours stay, so the result may be
// shorter than the input. Only Play actions carry a null property, which is why Run uses the
// pointer of the others without a test.
std::vector<SceneInstance::Action> SceneInstance::ResolveActions(
    const std::vector<ActionDefinition>& definitions, std::vector<std::string>* unresolved) const
{
    std::vector<Action> actions;
    actions.reserve(definitions.size());
    for (const ActionDefinition& definition : definitions)
    {
        if (definition.kind == ActionKind::Play)
        {
            actions.push_back(Action{&definition, nullptr});
            continue;
        }
        PropertyInstance* property = viewModel != nullptr ? viewModel->FindPath(definition.path) : nullptr;
        if (property == nullptr)
        {
            if (unresolved != nullptr && viewModel != nullptr)
            {
                unresolved->push_back(definition.path);
            }
            continue;
        }
        actions.push_back(Action{&definition, property});
    }
    return actions;
}

void SceneInstance::BindViewModelInstance(std::shared_ptr<ViewModelInstance> instance,
                                          std::vector<std::string>* unresolved)
{
    Unbind();
    viewModel = std::move(instance);
    std::unique_lock<std::recursive_mutex> lock;
    if (viewModel != nullptr)
    {
        lock = std::unique_lock(viewModel->Tree().mutex);
        viewModel->Tree().inboxes.push_back(&inbox);
    }
    // Leftover changes point to properties of the previous instance.
    inbox.changes.clear();

    const ArtboardDefinition& definition = artboard.Definition();
    rules.clear();
    rules.reserve(definition.rules.size());
    for (const RuleDefinition& ruleDefinition : definition.rules)
    {
        Rule rule;
        rule.definition = &ruleDefinition;
        if (ruleDefinition.trigger == RuleTrigger::Change)
        {
            rule.property = viewModel != nullptr ? viewModel->FindPath(ruleDefinition.path) : nullptr;
            if (rule.property == nullptr)
            {
                rule.usable = false;
                if (unresolved != nullptr && viewModel != nullptr)
                {
                    unresolved->push_back(ruleDefinition.path);
                }
            }
        }
        for (const ConditionDefinition& condition : ruleDefinition.conditions)
        {
            PropertyInstance* property = viewModel != nullptr ? viewModel->FindPath(condition.path) : nullptr;
            // A property of the wrong kind is treated like a missing one, and its path is reported
            // too.
            if (property == nullptr || property->Kind() != condition.value.kind)
            {
                rule.usable = false;
                if (unresolved != nullptr && viewModel != nullptr)
                {
                    unresolved->push_back(condition.path);
                }
                // The remaining conditions are still looked at, so one bind reports each bad path
                // of the rule.
                continue;
            }
            rule.conditions.push_back(Condition{&condition, property});
        }
        rule.actions = ResolveActions(ruleDefinition.actions, unresolved);
        // Comes after the conditions, as any of them may have made the rule unusable. An unusable
        // rule does not count as a watcher.
        if (rule.property != nullptr && rule.usable)
        {
            ++rule.property->watchers;
        }
        rules.push_back(std::move(rule));
    }
    for (std::size_t t = 0; t < timelines.size(); ++t)
    {
        timelines[t].events.clear();
        // Each event gets its entry even if no action resolves, because AdvanceTimeline uses one
        // index for both the definition's events and these. The time and playing state of the
        // timeline survive a rebind.
        for (const TimedActions& event : definition.timelines[t].events)
        {
            timelines[t].events.push_back(ResolveActions(event.actions, unresolved));
        }
    }
}

void SceneInstance::PointerMove(float x, float y)
{
    // Consecutive moves fold into the last one.
    if (!pointerEvents.empty() && pointerEvents.back().type == PointerEvent::Type::Move)
    {
        pointerEvents.back().x = x;
        pointerEvents.back().y = y;
        return;
    }
    if (pointerEvents.size() < MaxQueuedPointerEvents)
    {
        pointerEvents.push_back({PointerEvent::Type::Move, x, y});
    }
}

void SceneInstance::PointerDown(float x, float y)
{
    if (pointerEvents.size() < MaxQueuedPointerEvents)
    {
        pointerEvents.push_back({PointerEvent::Type::Down, x, y});
    }
}

void SceneInstance::PointerUp(float x, float y)
{
    if (pointerEvents.size() < MaxQueuedPointerEvents)
    {
        pointerEvents.push_back({PointerEvent::Type::Up, x, y});
    }
}

void SceneInstance::Draw(Renderer& renderer)
{
    artboard.Draw(renderer);
}

float SceneInstance::TimelineTime(std::string_view name) const
{
    const auto& definitions = artboard.Definition().timelines;
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        if (definitions[i].name == name)
        {
            return static_cast<float>(timelines[i].time);
        }
    }
    // Marks a name that no timeline has.
    return -1.0f;
}

bool SceneInstance::IsPlaying(std::string_view name) const
{
    const auto& definitions = artboard.Definition().timelines;
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        if (definitions[i].name == name)
        {
            return timelines[i].playing;
        }
    }
    return false;
}

void SceneInstance::AdvanceAndApply(float seconds)
{
    // A negative, infinite or NaN step counts as 0. Pointer events, rules that are due and actions
    // at time 0 still run.
    const double dt = std::isfinite(seconds) && seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
    std::unique_lock<std::recursive_mutex> lock;
    if (viewModel != nullptr)
    {
        lock = std::unique_lock(viewModel->Tree().mutex);
        // From here on, callbacks of changed properties collect in this scene's list instead of
        // running under the lock.
        viewModel->Tree().deferred = &deferred;
    }
    const ArtboardDefinition& definition = artboard.Definition();
    // Autoplay waits for the first advance, so a view model bound after construction still
    // receives the actions at time 0.
    if (!started)
    {
        started = true;
        for (std::size_t t = 0; t < timelines.size(); ++t)
        {
            if (definition.timelines[t].autoplay)
            {
                Play(t);
            }
        }
    }

    for (const PointerEvent& event : pointerEvents)
    {
        HandlePointer(event);
    }
    pointerEvents.clear();
    DrainChanges();

    elapsed += dt;
    for (Rule& rule : rules)
    {
        if (rule.definition->trigger == RuleTrigger::After && !rule.done && rule.usable &&
            elapsed >= rule.definition->delay)
        {
            // Set before the conditions are tested, so the delay gives one chance only. With a
            // delay of 0.5 and steps of 0.2 the rule comes up in the third advance, and if its
            // conditions fail then, it is not tried again.
            rule.done = true;
            if (ConditionsHold(rule))
            {
                Run(rule.actions);
            }
        }
    }
    DrainChanges();

    // A timeline started by one with a lower index still advances in this pass, while one started
    // by a higher index waits for the next advance.
    for (std::size_t t = 0; t < timelines.size(); ++t)
    {
        if (timelines[t].playing)
        {
            AdvanceTimeline(t, dt);
            DrainChanges();
        }
    }

    // Comes after the rules and timelines, so that the property values they wrote are in place.
    artboard.ApplyBindingsLocked();

    if (viewModel != nullptr)
    {
        // Reset before unlocking, or another thread's write could queue its callback on this
        // scene's list. It also keeps the list from growing during the walk below, where a
        // callback that writes a property has its own callbacks called directly.
        viewModel->Tree().deferred = nullptr;
        lock.unlock();
    }
    for (const PropertyInstance::Pending& pending : deferred)
    {
        pending.Call();
    }
    deferred.clear();
}

void SceneInstance::HandlePointer(const PointerEvent& event)
{
    artboard.SetPointer(event.x, event.y);
    const std::int32_t hit = artboard.HitTest(event.x, event.y);
    const std::vector<NodeDefinition>& nodes = artboard.Definition().nodes;
    std::fill(nextHovered.begin(), nextHovered.end(), 0);
    // Marks the hit node and its ancestors as hovered. A negative index ends the chain, and as the
    // hit it means that no node lies under the pointer, so what was hovered gets its exit.
    for (std::int32_t node = hit; node >= 0; node = nodes[static_cast<std::size_t>(node)].parent)
    {
        nextHovered[static_cast<std::size_t>(node)] = 1;
    }
    // Exits from the innermost node out, then entries from the outermost node in.
    for (std::size_t i = nodes.size(); i-- > 0;)
    {
        if (hovered[i] != 0 && nextHovered[i] == 0)
        {
            RunPointerRules(RuleTrigger::PointerExit, static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        if (hovered[i] == 0 && nextHovered[i] != 0)
        {
            RunPointerRules(RuleTrigger::PointerEnter, static_cast<std::uint32_t>(i));
        }
    }
    // Only after both loops, which compare the old set with the new one.
    hovered.swap(nextHovered);
    if (event.type == PointerEvent::Type::Move)
    {
        return;
    }
    const RuleTrigger trigger =
        event.type == PointerEvent::Type::Down ? RuleTrigger::PointerDown : RuleTrigger::PointerUp;
    // Presses and releases go to the hit node first and then to each ancestor, and no rule can
    // stop them on the way. The hit found before the enter and exit rules is used, whatever those
    // rules changed.
    for (std::int32_t node = hit; node >= 0; node = nodes[static_cast<std::size_t>(node)].parent)
    {
        RunPointerRules(trigger, static_cast<std::uint32_t>(node));
    }
}

void SceneInstance::RunPointerRules(RuleTrigger trigger, std::uint32_t node)
{
    for (const Rule& rule : rules)
    {
        // Conditions are tested just before each rule runs, so a rule sees what earlier rules
        // wrote for the same event.
        if (rule.definition->trigger == trigger && rule.definition->node == node && rule.usable &&
            ConditionsHold(rule))
        {
            Run(rule.actions);
        }
    }
}

// Works off changed properties in rounds. Swapping the lists lets rules write while a round is
// walked: their changes land in the inbox and form the next round. Two rules that keep changing
// each other's property would go on forever, so the number of rounds is bounded. The tree's lock
// must be held if a view model is bound.
void SceneInstance::DrainChanges()
{
    for (std::size_t round = 0; !inbox.changes.empty(); ++round)
    {
        if (round == MaxChangeRounds)
        {
            inbox.changes.clear();  // rules that keep changing each other: cut the chain
            break;
        }
        processing.swap(inbox.changes);
        for (PropertyInstance* property : processing)
        {
            for (const Rule& rule : rules)
            {
                if (rule.property == property && rule.usable &&
                    rule.definition->trigger == RuleTrigger::Change && ConditionsHold(rule))
                {
                    Run(rule.actions);
                }
            }
        }
        processing.clear();
    }
    inbox.overflowed = false;
}

bool SceneInstance::ConditionsHold(const Rule& rule) const
{
    for (const Condition& condition : rule.conditions)
    {
        // A condition fails if the property equals the value and the condition is negated, or if
        // it differs and the condition is not. Binding has checked the kinds, so unequal here
        // means a different value. A rule without conditions passes.
        if (condition.property->EqualsLocked(condition.definition->value) == condition.definition->negate)
        {
            return false;
        }
    }
    return true;
}

void SceneInstance::Run(const std::vector<Action>& actions)
{
    PropertyInstance::Pending pending;  // callbacks go to the deferred list while the scene advances
    for (const Action& action : actions)
    {
        const ActionDefinition& definition = *action.definition;
        PropertyInstance* property = action.property;
        switch (definition.kind)
        {
            case ActionKind::Play:
                Play(definition.timeline);
                break;
            case ActionKind::Fire:
                property->FireTriggerLocked(pending);
                break;
            case ActionKind::Toggle:
                property->SetBoolLocked(!property->BoolLocked(), pending);
                break;
            case ActionKind::Set:
                // Chosen by the kind of the property. Triggers, images, lists and nested view
                // models are left unchanged by Set.
                switch (property->Kind())
                {
                    case PropertyKind::Boolean:
                        property->SetBoolLocked(definition.value.boolean, pending);
                        break;
                    case PropertyKind::Number:
                        property->SetNumberLocked(definition.value.number, pending);
                        break;
                    case PropertyKind::Enum:
                        property->SetEnumIndexLocked(definition.value.index, pending);
                        break;
                    case PropertyKind::String:
                        property->SetStringLocked(definition.value.text, pending);
                        break;
                    case PropertyKind::Color:
                        property->SetColorLocked(definition.value.color, pending);
                        break;
                    default:
                        break;
                }
                break;
        }
        if (pending.property != nullptr)
        {
            // Only without a bound tree (no deferral) is a callback left here; call it at once.
            pending.Call();
            // Emptied so that the next action does not call the same callback again.
            pending = PropertyInstance::Pending();
        }
    }
}

// Starts the timeline from 0, even if it is already playing. The fresh flag makes the next step
// include actions at time 0 and tells a step in progress that its timeline was restarted.
void SceneInstance::Play(std::size_t timeline)
{
    TimelineState& state = timelines[timeline];
    state.time = 0.0;
    state.playing = true;
    state.fresh = true;
}

void SceneInstance::AdvanceTimeline(std::size_t index, double seconds)
{
    const TimelineDefinition& definition = artboard.Definition().timelines[index];
    TimelineState& state = timelines[index];
    const double duration = definition.duration;
    const double from = state.time;
    double to = from + seconds;
    const bool includeStart = state.fresh;
    // Cleared before any action runs, so finding it set later in this step means an action played
    // this timeline again.
    state.fresh = false;

    // Timed actions in (from, to], or [0, to] on the first step. A loop runs the rest of its lap, the laps
    // the step spans (each whole, a bounded number of them) and the start of the lap it ends in.
    const auto runEvents = [&](double begin, double end, bool inclusiveBegin)
    {
        for (std::size_t e = 0; e < definition.events.size(); ++e)
        {
            const double time = definition.events[e].time;
            if ((time > begin || (inclusiveBegin && time == begin)) && time <= end)
            {
                Run(state.events[e]);
                if (!state.playing || state.fresh)
                {
                    return false;  // an action restarted this timeline
                }
            }
        }
        return true;
    };
    if (definition.loop)
    {
        double begin = from;
        bool inclusive = includeStart;
        // Divides by the duration, so a loop needs one above zero. With duration 2, time 1.5 and a
        // step of 3, `to` is 4.5 and laps is 2: the actions in (1.5, 2] run, then those in [0, 2],
        // then those in [0, 0.5], and the time ends at 0.5.
        double laps = std::floor(to / duration);
        if (laps > static_cast<double>(MaxLapsPerAdvance))
        {
            // Whole laps are taken off, so the position within the last lap stays the same.
            to -= (laps - static_cast<double>(MaxLapsPerAdvance)) * duration;  // skipped laps run nothing
            laps = static_cast<double>(MaxLapsPerAdvance);
        }
        for (; laps > 0.0; laps -= 1.0)
        {
            if (!runEvents(begin, duration, inclusive))
            {
                return;
            }
            to -= duration;
            begin = 0.0;
            inclusive = true;
        }
        // Stored before the actions run, because a restart sets the time to 0 and a later store
        // would undo it.
        state.time = to;
        if (!runEvents(begin, to, inclusive))
        {
            return;
        }
    }
    else
    {
        // Clamped so that an action exactly at the end runs and the tracks settle on the end time:
        // from 1.9, a step of 0.5 in a timeline of 2 stops at 2.
        to = std::min(to, duration);
        state.time = to;
        if (!runEvents(from, to, includeStart))
        {
            return;
        }
        if (to >= duration)
        {
            state.playing = false;  // finished; its last values stay
        }
    }
    ApplyTracks(index);
}

// Writes each track's value at the timeline's current time into the artboard content. A track
// needs at least one key, and its keys must be sorted by time for the binary search.
void SceneInstance::ApplyTracks(std::size_t index)
{
    const TimelineDefinition& definition = artboard.Definition().timelines[index];
    const auto time = static_cast<float>(timelines[index].time);
    ArtboardContent& content = artboard.Content();
    for (const TrackDefinition& track : definition.tracks)
    {
        const std::vector<KeyFrame>& keys = track.keys;
        // The first key after the time; the value lies between it and the one before.
        const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                           [](float t, const KeyFrame& key) { return t < key.time; });
        // Past the last key both references name that key, and before the first key both name the
        // first, so the blend gives its value. In between, linear keys of 10 at time 1 and 20 at
        // time 3 give 15 at time 2.
        const KeyFrame& after = next == keys.end() ? keys.back() : *next;
        const KeyFrame& before = next == keys.begin() ? keys.front() : *(next - 1);
        float f = 0.0f;
        if (next != keys.end() && next != keys.begin() && after.time > before.time)
        {
            // The curve is the one stored with the key being approached, not the one being left.
            f = Ease(after.interpolation, (time - before.time) / (after.time - before.time));
        }
        else if (next == keys.begin())
        {
            f = 1.0f;  // before the first key: its value
        }
        switch (track.attribute)
        {
            case Attribute::Fill:
            case Attribute::Stroke:
                content.SetColor(track.node, track.attribute, BlendColor(before.color, after.color, f));
                break;
            case Attribute::Visible:
                // Visibility does not blend: the earlier key's value holds until the later key is
                // reached, and 0.5 or more means visible.
                content.SetVisible(track.node, (f >= 1.0f ? after.value : before.value) >= 0.5f);
                break;
            default:
                content.SetNumber(track.node, track.attribute,
                                  before.value + (after.value - before.value) * f);
                break;
        }
    }
}
}  // namespace Kiv::Vui
