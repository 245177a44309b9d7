#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/AnimationPlayer.h"
#include "engine/assets/animation/ClipSetFile.h"
#include "engine/assets/animation/StateMachine.h"
#include "engine/core/Fnv1a.h"

class Actor;
class AnimatorParameters;
struct Skeleton;

// Plays the clips of one clip set under one state machine, for one joint and the joints below it. The
// layer keeps the machine's current state, holds one player per clip-set entry (a state plays the entry
// of its name), cross-fades to the next state when a transition fires, and gives the animator its pose and
// the weight with which that pose replaces the base pose.
//
// A layer stays idle (no state, no pose) when its clip set gave no players, when its machine has no
// states, or when a state other than "NONE" has no clip: the load logs why.
class AnimationLayer
{
public:
    using Pose = AnimationPlayer::Pose;
    // Supplies the clip of a clip-set entry, given the entry and its path resolved against the asset root;
    // null when there is none. The mesh library's clip cache unless a caller hands in another.
    using ClipLookup =
        std::function<std::shared_ptr<Mesh::Animation>(const ClipSetEntry& entry, const std::string& path)>;
    static std::shared_ptr<Mesh::Animation> LibraryClip(const ClipSetEntry& entry, const std::string& path);

    AnimationLayer(Actor* owner, const Skeleton& skeleton);
    AnimationLayer(const AnimationLayer&) = delete;
    AnimationLayer& operator=(const AnimationLayer&) = delete;

    // Keeps the name, the joint and the machine, then reads the clip set at the asset text into players.
    void LoadAnimations(std::shared_ptr<Kiv::StateMachine> machine, std::string_view clipSetPath,
                        std::string_view layerName, std::int32_t jointIndex,
                        const ClipLookup& lookup = LibraryClip);
    // The same with the clip set's entries already read; `source` names them in log lines.
    void LoadAnimations(std::shared_ptr<Kiv::StateMachine> machine, const std::vector<ClipSetEntry>& entries,
                        std::string_view source, std::string_view layerName, std::int32_t jointIndex,
                        const ClipLookup& lookup = LibraryClip);

    // Enters the machine's first state on the first update; ends a cross-fade whose time is up before the
    // players advance; advances the current player; tests the transitions when no cross-fade runs and the
    // current clip allows it (it loops, has finished or has reached its cancel frame); during a cross-fade
    // advances the next player too and blends the two poses.
    void Update(float deltaSeconds, AnimatorParameters& parameters);
    // Ends the running cross-fade: the state left is told and its clip rewound, the next state is entered.
    void FinishBlend();

    // Below 1 only while fading into "NONE".
    float GetWeight() const;
    // Null without a current state, in "NONE" or without players.
    const Pose* GetPose() const;
    AnimationPlayer* GetCurrentPlayer() const;
    // Writes the blend of the two poses for the joint and its descendants into the blended pose.
    void BlendPoses(std::int32_t joint, const Pose& from, const Pose& to, float factor);
    const Pose& GetBlendedPose() const { return blendedPose; }

    const std::string& GetName() const { return name; }
    std::int32_t GetJointIndex() const { return jointIndex; }
    const std::shared_ptr<Kiv::StateMachine>& GetStateMachine() const { return machine; }
    Kiv::SMState* GetCurrentState() const { return currentState; }
    Kiv::SMState* GetNextState() const { return nextState; }
    bool IsBlending() const { return blending; }
    // The player of a clip-set entry, or null.
    AnimationPlayer* FindPlayer(std::string_view entryName) const;

private:
    void AddClip(const ClipSetEntry& entry, std::string_view source, const ClipLookup& lookup);
    bool EveryStateHasAClip(std::string_view source) const;
    // The player a state plays: null for "NONE".
    AnimationPlayer* PlayerOf(const Kiv::SMState& state) const;
    float BlendFraction() const;

    std::string name;
    Actor* owner;
    std::int32_t jointIndex = 0;
    std::shared_ptr<Kiv::StateMachine> machine;
    Kiv::SMState* currentState = nullptr;
    Kiv::SMState* nextState = nullptr;
    bool blending = false;
    float blendTime = 0.0f;
    float blendElapsed = 0.0f;
    std::unordered_map<std::string, std::unique_ptr<AnimationPlayer>, Fnv1aHash, std::equal_to<>> players;
    const Skeleton* skeleton;
    // The players of the current and the next state, looked up when the state changes.
    AnimationPlayer* currentPlayer = nullptr;
    AnimationPlayer* nextPlayer = nullptr;
    Pose blendedPose{};
};
