#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/animation/AnimationLayer.h"
#include "engine/assets/animation/AnimatorFile.h"
#include "engine/assets/animation/AnimatorParameters.h"
#include "engine/core/Fnv1a.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/render/Skeleton.h"
#include "engine/world/Component.h"

namespace Kiv
{
// Animates the skinned mesh of one actor: layers bound to joints of the mesh's skeleton, each driven by a
// state machine and a clip set, share the actor's named parameters. Every update advances the layers and
// composes the skinning palette (one matrix per joint) and the world transforms of the skeleton's sockets.
// An actor the scene culls is not animated (there is no culled update).
class AnimatorComponent : public Component
{
public:
    // The renderer copies the palette whole into its 8192-byte animation constant buffer: 128 row-major
    // matrices used with row vectors (a vertex is moved by mul(v, palette[joint])).
    using Palette = std::array<CommonUtilities::Matrix4x4<float>, Skeleton::MaxJoints>;
    static_assert(sizeof(Palette) == 8192, "the palette must match the animation buffer");

    // Binds the component to the skeleton of the owner's mesh (an empty one when the actor has no mesh).
    explicit AnimatorComponent(Actor* owner);
    ~AnimatorComponent() override;

    // Loads "Animations/AnimatorJSONs/{name}_Animator.json".
    void LoadAnimatorByName(std::string_view animatorName);
    // Reads an animator file: its layers (on joints not taken yet) and a fresh parameter table seeded from
    // their machines. With statesOnly the machines are read without transitions, so each layer stays in
    // its first state. Bad files and layers are logged and leave the animation still; nothing throws.
    void LoadAnimator(std::string_view path, bool statesOnly);
    // The same on an animator file already read; `source` names it in log lines. The layers take their
    // clips from the lookup (the mesh library's clip cache by default).
    void LoadAnimator(const AnimatorFile& file, std::string_view source, bool statesOnly,
                      const AnimationLayer::ClipLookup& lookup = AnimationLayer::LibraryClip);

    void Update(float deltaSeconds) override;
    // One step of the pose composition: the joint's local matrix from the base layer, blended with the
    // governing overlay layer's pose by its weight, times the parent's model matrix; then the palette entry,
    // the sockets on the joint and the children.
    void ComputePose(std::int32_t joint, AnimationLayer* activeLayer,
                     const CommonUtilities::Matrix4x4<float>& parentModel);

    // Parameter setters; they do nothing before a load succeeded. Names end at their first zero byte.
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);

    // The player of the current state of the layer on that joint, or null.
    AnimationPlayer* GetCurrentAnimation(std::int32_t joint) const;
    const Palette& GetBoneTransforms() const { return palette; }
    // The world transform of the socket "{name}_socket"; throws std::out_of_range ("invalid
    // unordered_map<K, T> key") for a socket the skeleton does not have.
    const CommonUtilities::Matrix4x4<float>& GetSocketTransform(std::string_view name) const;
    // Whether the transform is one of this animator's socket transforms (one GetSocketTransform hands out).
    bool IsSocketTransform(const CommonUtilities::Matrix4x4<float>* transform) const;

    bool IsLoaded() const { return loaded; }
    // Null before the first successful load.
    AnimatorParameters* GetParameters() const { return parameters.get(); }
    // The layer on that joint, or null.
    AnimationLayer* GetLayer(std::int32_t joint) const;
    const Skeleton& GetSkeleton() const { return *skeleton; }

private:
    struct SocketLink
    {
        const CommonUtilities::Matrix4x4<float>* local = nullptr;  // relative to the joint
        CommonUtilities::Matrix4x4<float>* world = nullptr;        // the socket-transform entry
    };

    // The joint a layer object names, or none (logged) when the skeleton lacks it.
    std::optional<std::int32_t> ResolveJoint(const AnimatorLayerRecord& record,
                                             std::string_view source) const;
    // Per-joint tables the composition reads, rebuilt after each load.
    void RebuildJointTables();

    bool loaded = false;
    std::unique_ptr<AnimatorParameters> parameters;
    // Sorted by joint index, at most one per joint; the one on joint 0 is the base layer.
    std::vector<std::pair<std::int32_t, std::unique_ptr<AnimationLayer>>> layers;
    const Skeleton* skeleton = nullptr;
    std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>, Fnv1aHash, std::equal_to<>>
        socketTransforms;
    Palette palette;

    AnimationLayer* baseLayer = nullptr;
    std::vector<AnimationLayer*> overlayAt;                          // per joint: the layer keyed there
    std::vector<CommonUtilities::Matrix4x4<float>> inverseBindRows;  // per joint: Bt of the palette entry
    std::vector<bool> affineBind;                                    // per joint: Bt is affine
    std::vector<std::vector<SocketLink>> socketsAt;                  // per joint: its sockets
    mutable std::string socketKey;
};
}  // namespace Kiv
