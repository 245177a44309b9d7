/*
 * Plays animation clips on one part of a skeleton as a state machine directs, cross-fading when
 * the state changes. Loading turns clip-set entries into players keyed by clip name, and a state
 * finds its player by its own name. Update then advances the playing clip, asks the machine for a
 * transition when the clip allows one, and mixes two players' poses into one buffer while a blend
 * runs. Loading must come before Update: without players Update does nothing, and a layer that
 * never had any gives no pose.
 */
#include "engine/assets/animation/AnimationLayer.h"

#include <rapidjson/document.h>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/assets/SkeletonWalk.h"
#include "engine/assets/animation/TransformBlend.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/StandardErrors.h"

namespace
{
// Sampling reads every joint of the layer's subtree from every frame, so a clip must hold them all.
bool CoversJoints(const Mesh::Animation& clip, const Skeleton& skeleton, std::int32_t joint,
                  std::string& missing)
{
    // The walk cannot be stopped early, so this flag keeps the first missing joint in pre-order as
    // the one reported. A joint index outside the skeleton makes the walk throw.
    bool covered = true;
    ForEachJointBelow(skeleton, joint,
                      [&](std::size_t index)
                      {
                          const std::string& name = skeleton.joints[index].name;
                          for (const auto& frame : clip.Frames)
                          {
                              if (covered && !frame.contains(name))
                              {
                                  covered = false;
                                  missing = name;
                              }
                          }
                      });
    return covered;
}

// Writes a clip-set entry's settings into the clip, each only when the entry gives it. The clip is shared
// by every entry with the same name and path, so the entry read last decides each setting.
void ApplySettings(const ClipSetEntry& entry, Mesh::Animation& clip)
{
    // Loop start and frame events are checked against this count: in a clip of 30 frames 29 is
    // accepted, while 30 is dropped without a log line.
    const std::size_t frameCount = clip.Frames.size();
    if (entry.IsLooping)
    {
        clip.IsLooping = *entry.IsLooping;
    }
    if (entry.CancelThresholdFrame)
    {
        clip.HasCancelThresholdFrame = true;
        clip.CancelThresholdFrame = *entry.CancelThresholdFrame;
    }
    // A loop start outside the clip would leave playback on a frame it cannot sample.
    if (entry.LoopStartFrame && *entry.LoopStartFrame < frameCount)
    {
        clip.HasLoopStartFrame = true;
        clip.LoopStartFrame = *entry.LoopStartFrame;
    }
    if (entry.FrameEvents)
    {
        // The list is replaced, not added to: the clip is shared, so applying the same entry for a
        // second layer would otherwise double its events.
        clip.FrameEvents.clear();
        for (const FrameEvent& event : *entry.FrameEvents)
        {
            if (event.FrameIndex < frameCount)
            {
                clip.FrameEvents.push_back(event);
            }
        }
    }
    clip.Name = entry.Name;
}
}  // namespace

// Only the skeleton's address is kept, so the skeleton must outlive the layer.
AnimationLayer::AnimationLayer(Actor* owner, const Skeleton& skeleton) : owner(owner), skeleton(&skeleton) {}

// Gives null when no mesh library is registered. AddClip takes a null clip from its look-up as a
// reason to leave the entry out, not as an error.
std::shared_ptr<Mesh::Animation> AnimationLayer::LibraryClip(const ClipSetEntry& entry,
                                                             const std::string& path)
{
    Kiv::MeshLibrary* library = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
    if (library == nullptr)
    {
        return nullptr;
    }
    return entry.HasOverrides ? library->GetAnimationWithOverrides(entry.Name, path, entry.Overrides)
                              : library->GetAnimation(entry.Name, path);
}

void AnimationLayer::LoadAnimations(std::shared_ptr<Kiv::StateMachine> stateMachine,
                                    std::string_view clipSetPath, std::string_view layerName,
                                    std::int32_t joint, const ClipLookup& lookup)
{
    rapidjson::Document document;
    std::vector<ClipSetEntry> entries;
    const bool parsed = LoadJsonDocument(clipSetPath, document);
    if (!parsed || !ReadClipSet(document, entries))
    {
        // The layer still takes its name, joint and machine, but gets no players from this file,
        // and the other overload is not reached.
        name = layerName;
        jointIndex = joint;
        machine = std::move(stateMachine);
        const std::string why = parsed ? "it has no \"Animations\" list with a usable clip"
                                : document.HasParseError() ? Kiv::RefusedFiles::JsonParseError(document)
                                                           : "it cannot be opened";
        Kiv::RefusedFiles::Report("Clip set", ResolveAssetPath(clipSetPath), why,
                                  fmt::format("the layer \"{}\" stays still", layerName));
        return;
    }
    LoadAnimations(std::move(stateMachine), entries, clipSetPath, layerName, joint, lookup);
}

void AnimationLayer::LoadAnimations(std::shared_ptr<Kiv::StateMachine> stateMachine,
                                    const std::vector<ClipSetEntry>& entries, std::string_view source,
                                    std::string_view layerName, std::int32_t joint, const ClipLookup& lookup)
{
    name = layerName;
    jointIndex = joint;
    machine = std::move(stateMachine);
    for (const ClipSetEntry& entry : entries)
    {
        AddClip(entry, source, lookup);
    }
    if (players.empty())
    {
        KIV_LOG_WARN("Animation layer \"{}\": the clip set \"{}\" gave no clip; the layer stays still", name,
                     source);
        return;
    }
    // One state without a clip stills the whole layer, because PlayerOf would throw on reaching
    // that state in the middle of play.
    if (!EveryStateHasAClip(source))
    {
        players.clear();
    }
}

void AnimationLayer::AddClip(const ClipSetEntry& entry, std::string_view source, const ClipLookup& lookup)
{
    // Only entries that got a player count here. If the first entry of a name was left out, a
    // later one with that name can still supply the clip.
    if (players.contains(entry.Name))
    {
        return;  // the first entry of a name wins
    }
    const std::string path = PathToUtf8(ResolveAssetPath(entry.Path));
    if (path.empty())
    {
        return;
    }
    std::shared_ptr<Mesh::Animation> clip = lookup(entry, path);
    if (!clip)
    {
        // A file the importer refused was named by it already: this names a clip file that is not there.
        Kiv::RefusedFiles::Report("Clip", path, "it cannot be imported",
                                  fmt::format("the clip \"{}\" of \"{}\" is left out", entry.Name, source));
        return;
    }
    std::string missing;
    if (!CoversJoints(*clip, *skeleton, jointIndex, missing))
    {
        KIV_LOG_WARN(
            "Animation layer \"{}\": clip \"{}\" of \"{}\" lacks the joint \"{}\" in some frame; it is "
            "not used",
            name, entry.Name, source, missing);
        return;
    }
    // Comes after the joint check, so that a clip this layer turns down keeps its settings for
    // others that share it.
    ApplySettings(entry, *clip);
    auto player = std::make_unique<AnimationPlayer>(owner, *skeleton);
    player->SetAnimation(clip, jointIndex);
    players.emplace(entry.Name, std::move(player));
}

// Stops at the first state without a player. States marked IsNone play nothing and need none, and
// without a machine there is nothing to check.
bool AnimationLayer::EveryStateHasAClip(std::string_view source) const
{
    if (!machine)
    {
        return true;
    }
    for (const std::unique_ptr<Kiv::SMState>& state : machine->States)
    {
        if (!state->IsNone && !players.contains(state->Name))
        {
            KIV_LOG_WARN(
                "Animation layer \"{}\": state \"{}\" of \"{}\" has no clip in \"{}\"; the layer stays "
                "still",
                name, state->Name, machine->Name, source);
            return false;
        }
    }
    return true;
}

AnimationPlayer* AnimationLayer::FindPlayer(std::string_view entryName) const
{
    const auto it = players.find(entryName);
    return it == players.end() ? nullptr : it->second.get();
}

// Null means that the state is meant to play nothing; a missing clip throws instead, so callers
// can take null as "NONE".
AnimationPlayer* AnimationLayer::PlayerOf(const Kiv::SMState& state) const
{
    if (state.IsNone)
    {
        return nullptr;
    }
    AnimationPlayer* player = FindPlayer(state.Name);
    if (player == nullptr)
    {
        Kiv::ThrowInvalidKey();  // the load makes sure every state has its clip
    }
    return player;
}

// The order of steps matters. A blend that has run its time is settled first, so that the incoming
// player has already become the current one and is advanced once in this call, not twice.
void AnimationLayer::Update(float deltaSeconds, AnimatorParameters& parameters)
{
    if (players.empty())
    {
        return;
    }
    if (currentState == nullptr)
    {
        // A machine without states (one whose file failed to load) gives the layer nothing to enter.
        if (!machine || machine->States.empty())
        {
            return;
        }
        // The first state in the machine's list is the starting state, entered on the first Update
        // that finds players and states.
        currentState = machine->States.front().get();
        currentState->Enter(owner, &parameters);
        currentPlayer = PlayerOf(*currentState);
        if (currentPlayer != nullptr)
        {
            currentPlayer->ClearFinished();
        }
    }
    if (blending)
    {
        blendElapsed += deltaSeconds;
        // With a blend time of 0.2 and steps of 0.1, the call that picks the transition blends at
        // 0, the next at 0.5, and the one after finishes here.
        if (blendElapsed >= blendTime)
        {
            FinishBlend();
        }
    }
    if (currentPlayer != nullptr)
    {
        currentPlayer->Update(deltaSeconds);
    }
    // Transitions are not looked at during a blend, so a blend once begun runs to its end before
    // the machine can choose again.
    if (!blending)
    {
        // Only a non-looping clip that has neither finished nor reached its cancel frame holds the state.
        const bool evaluate = currentPlayer == nullptr || currentPlayer->IsLooping() ||
                              currentPlayer->IsFinished() || currentPlayer->CanCancel();
        if (evaluate)
        {
            const auto [destination, transition] = machine->EvaluateTransitions(currentState, parameters);
            if (transition != nullptr)
            {
                nextState = destination;
                nextPlayer = PlayerOf(*destination);
                if (nextPlayer != nullptr)
                {
                    // A finished mark left from an earlier visit would let the new state be left
                    // at once.
                    nextPlayer->ClearFinished();
                }
                // A plain machine's transitions carry no blend time: they cut.
                const auto* animated = dynamic_cast<const Kiv::SMTransition_Animation*>(transition);
                // With a time of 0 the fraction is 1, so this same call already shows the new
                // clip's pose; the change of state itself is settled by the next Update.
                blendTime = animated != nullptr ? animated->BlendTime : 0.0f;
                blending = true;
                blendElapsed = 0.0f;
            }
        }
    }
    if (!blending || currentPlayer == nullptr || nextPlayer == nullptr)
    {
        return;  // no cross-fade, or one into or out of "NONE": no blended pose
    }
    // The outgoing clip was advanced above, so both keep moving while they are mixed.
    nextPlayer->Update(deltaSeconds);
    BlendPoses(jointIndex, currentPlayer->GetPose(), nextPlayer->GetPose(), BlendFraction());
}

void AnimationLayer::FinishBlend()
{
    blending = false;
    blendTime = 0.0f;
    blendElapsed = 0.0f;
    // The outgoing state hears that the blend is over before the incoming one is entered; this
    // must precede the swap below, which overwrites currentState.
    currentState->OnBlendComplete(owner);
    if (currentPlayer != nullptr)
    {
        currentPlayer->Reset();  // the next visit of the state plays its clip from the start
    }
    currentState = nextState;
    currentPlayer = nextPlayer;
    currentState->Enter(owner, nullptr);
    nextState = nullptr;
    nextPlayer = nullptr;
}

float AnimationLayer::BlendFraction() const
{
    // Written as a negation so that NaN, like zero or a negative time, counts as a finished blend
    // and is never divided by.
    if (!(blendTime > 0.0f))
    {
        return 1.0f;
    }
    const float fraction = blendElapsed / blendTime;
    return fraction > 0.0f ? (fraction < 1.0f ? fraction : 1.0f) : 0.0f;
}

// Fades the layer out on the way into "NONE": 0.05 into a blend of 0.2 gives 0.75. Otherwise it is
// 1, even at rest in "NONE", so callers must also check GetPose for null.
float AnimationLayer::GetWeight() const
{
    if (blending && nextState != nullptr && nextState->IsNone)
    {
        return 1.0f - BlendFraction();
    }
    return 1.0f;
}

// During a blend into "NONE" this is the outgoing clip's pose, to be faded by GetWeight; during
// one out of "NONE" it stays null until the blend ends.
const AnimationLayer::Pose* AnimationLayer::GetPose() const
{
    if (currentPlayer == nullptr)
    {
        return nullptr;  // no current state, "NONE", or no players
    }
    if (blending && nextPlayer != nullptr)
    {
        // Filled by the same Update that began the blend, so it is not stale here. Later blending
        // calls overwrite it in place.
        return &blendedPose;
    }
    return &currentPlayer->GetPose();
}

AnimationPlayer* AnimationLayer::GetCurrentPlayer() const
{
    return currentPlayer;
}

// Writes only the given joint and those below it; other entries of blendedPose are left as they
// were and are not part of the layer's result.
void AnimationLayer::BlendPoses(std::int32_t joint, const Pose& from, const Pose& to, float factor)
{
    ForEachJointBelow(*skeleton, joint,
                      [&](std::size_t index)
                      { blendedPose[index] = BlendTransforms(from[index], to[index], factor); });
}
