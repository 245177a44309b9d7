/*
 * Loads an animator's layers and composes the skinning palette and socket transforms from them. A
 * load resolves each record to a joint, reads its state machine, builds a layer, merges the new
 * layers into the list sorted by joint, and rebuilds the per-joint tables last, because those
 * point into the layers and the socket map. An update first advances the layers against the shared
 * parameter table, then walks the joint tree from joint 0, handing the model matrix and the
 * governing overlay layer down to the children.
 */
#include "engine/assets/animation/AnimatorComponent.h"

#include <algorithm>

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/assets/animation/TransformBlend.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/StandardErrors.h"
#include "engine/render/Mesh.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"

namespace Kiv
{
namespace
{
using CommonUtilities::Matrix4x4;

// Has static lifetime, since a component whose actor has no mesh keeps a pointer to it.
const Skeleton EmptySkeleton;

const Skeleton& SkeletonOf(Actor* owner)
{
    MeshComponent* meshComponent = owner != nullptr ? owner->GetComponent<MeshComponent>() : nullptr;
    if (meshComponent == nullptr || !meshComponent->GetMesh())
    {
        return EmptySkeleton;
    }
    return *meshComponent->GetMesh()->GetSkeleton();
}

// Whether the matrix's last column is (0, 0, 0, 1), as every joint, pose and bind transform's is.
bool IsAffine(const Matrix4x4<float>& m)
{
    // Indices 3, 7, 11 and 15 are the last column in row-major order. The comparison is exact, so
    // a bind matrix off by rounding takes the full product in ComputePose.
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// The product a x b of two affine transforms: the ordinary product without the terms that the last
// columns make zero or one.
Matrix4x4<float> AffineProduct(const Matrix4x4<float>& a, const Matrix4x4<float>& b)
{
    // The loops write columns 0 to 2 only. The last column stays as the default constructor sets
    // it, which must be (0, 0, 0, 1) for the result to be affine.
    Matrix4x4<float> r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Only row 3, the translation, gains b's own: with a moving by (1, 2, 3) and b by (10,
            // 0, 0) without rotation or scale, r(3, 0) = 1 + 0 + 0 + 10 = 11.
            r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + (i == 3 ? b(3, j) : 0.0f);
        }
    }
    return r;
}

// Names handed in by callers end at their first zero byte.
std::string_view UpToZero(std::string_view name)
{
    // Without a zero byte find gives npos, which the min turns into the full length; a zero at
    // index 3 keeps the first three characters.
    return name.substr(0, std::min(name.find('\0'), name.size()));
}

void SeedParameters(const StateMachine& machine, AnimatorParameters& parameters)
{
    for (const AnimatorParameter& declared : machine.GetParameters())
    {
        switch (declared.TypeID)
        {
            // Triggers and bools both become bool entries, which is why SetTrigger can write
            // through SetBool.
            case 0:
            case 1:
                parameters.SetBool(declared.Name, false);
                break;
            case 2:
                parameters.SetInt(declared.Name, 0);
                break;
            case 3:
                parameters.SetFloat(declared.Name, 0.0f);
                break;
            default:
                break;
        }
    }
}
}  // namespace

// The skeleton is looked up once, here, and no method changes the pointer later, so the owner
// needs its mesh before the animator is constructed.
AnimatorComponent::AnimatorComponent(Actor* owner) : Component(owner), skeleton(&SkeletonOf(owner)) {}

AnimatorComponent::~AnimatorComponent() = default;

void AnimatorComponent::LoadAnimatorByName(std::string_view animatorName)
{
    LoadAnimator(fmt::format("Animations/AnimatorJSONs/{}_Animator.json", animatorName), false);
}

// A file that cannot be read returns before any member changes, so layers and parameters of an
// earlier load keep running.
void AnimatorComponent::LoadAnimator(std::string_view path, bool statesOnly)
{
    rapidjson::Document document;
    if (!LoadJsonDocument(path, document))
    {
        RefusedFiles::Report(
            "Animator", ResolveAssetPath(path),
            document.HasParseError() ? RefusedFiles::JsonParseError(document) : "it cannot be opened",
            "the actor is not animated");
        return;
    }
    LoadAnimator(ReadAnimatorFile(document), path, statesOnly);
}

// An index wins over a name, and both pass the same range check, on which RebuildJointTables
// relies when it indexes by joint unchecked. With 200 joints, index 150 is refused, because the
// palette holds only the first 128.
std::optional<std::int32_t> AnimatorComponent::ResolveJoint(const AnimatorLayerRecord& record,
                                                            std::string_view source) const
{
    std::int32_t joint = 0;
    if (record.JointIndex)
    {
        joint = *record.JointIndex;
    }
    else if (const auto it = skeleton->jointIndex.find(record.JointName); it != skeleton->jointIndex.end())
    {
        joint = static_cast<std::int32_t>(it->second);
    }
    else
    {
        KIV_LOG_WARN(
            "Animator \"{}\": layer \"{}\" names the joint \"{}\", which the skeleton lacks; the layer "
            "is skipped",
            source, record.Name, record.JointName);
        return std::nullopt;
    }
    // Players and the palette index the skeleton by the layer's joint.
    if (joint < 0 ||
        static_cast<std::size_t>(joint) >= std::min(skeleton->joints.size(), Skeleton::MaxJoints))
    {
        KIV_LOG_WARN(
            "Animator \"{}\": layer \"{}\" is bound to joint {}, outside the skeleton of {} joints; the "
            "layer is skipped",
            source, record.Name, joint, skeleton->joints.size());
        return std::nullopt;
    }
    return joint;
}

void AnimatorComponent::LoadAnimator(const AnimatorFile& file, std::string_view source, bool statesOnly,
                                     const AnimationLayer::ClipLookup& lookup)
{
    // An absent list changes nothing, whereas an empty one goes on: it replaces the parameter
    // table and marks the component loaded.
    if (!file.Layers)
    {
        RefusedFiles::Report("Animator", ResolveAssetPath(source), "it has no \"Layers\" list",
                             "the actor is not animated");
        return;
    }
    if (file.Skipped > 0)
    {
        KIV_LOG_WARN(
            "Animator \"{}\": {} layer(s) without a name, joint, state machine or clip set are skipped",
            source, file.Skipped);
    }
    StateMachineLibrary* library = ServiceRegistry::Get<StateMachineLibrary>();
    // The machines of this load by joint: the first layer listed on a joint is the one kept.
    std::vector<std::pair<std::int32_t, std::shared_ptr<StateMachine>>> machines;
    std::vector<std::pair<std::int32_t, std::unique_ptr<AnimationLayer>>> loadedLayers;
    // A second layer of this file on a joint would be dropped: it is not read at all, so that a file listing
    // one joint many times costs no more than listing it once.
    std::size_t dropped = 0;
    std::string firstDropped;
    for (const AnimatorLayerRecord& record : file.Layers.value())
    {
        const std::optional<std::int32_t> joint = ResolveJoint(record, source);
        if (!joint)
        {
            continue;
        }
        // The machine list doubles as the record of joints this file has taken. Joints held by
        // layers of an earlier load are checked only in the merge below.
        if (std::any_of(machines.begin(), machines.end(),
                        [&](const auto& entry) { return entry.first == *joint; }))
        {
            // Three layers on one joint leave the count at 2 and the text describing the second,
            // so one log line covers them all.
            if (dropped++ == 0)
            {
                firstDropped = fmt::format("\"{}\" on joint {}", record.Name, *joint);
            }
            continue;
        }
        auto machine = std::make_shared<StateMachine>();
        // This reason stands when the library is null, because the short-circuit below then skips
        // both load calls.
        std::string why = "there is no state-machine library";
        const bool machineLoaded =
            library != nullptr &&
            (statesOnly ? library->LoadStatesOnly(record.StateMachinePath, machine, &why)
                        : library->Load(record.StateMachinePath, machine, &why));
        if (!machineLoaded)
        {
            // A half-read machine must not reach a layer: an empty one leaves the layer still.
            RefusedFiles::Report("State machine", ResolveAssetPath(record.StateMachinePath), why,
                                 fmt::format("the layer \"{}\" of \"{}\" stays still", record.Name, source));
            machine = std::make_shared<StateMachine>();
        }
        // Recorded even after a failed load, so the joint counts as taken and a later layer of the
        // file cannot claim it.
        machines.emplace_back(*joint, machine);
        auto layer = std::make_unique<AnimationLayer>(owner, *skeleton);
        layer->LoadAnimations(machine, record.AnimationsPath, record.Name, *joint, lookup);
        loadedLayers.emplace_back(*joint, std::move(layer));
    }

    // The old table is destroyed here, so a pointer GetParameters gave out before this load must
    // not be used afterwards.
    parameters = std::make_unique<AnimatorParameters>();
    std::stable_sort(machines.begin(), machines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Seeding runs in ascending joint order, so a name that two machines declare is set last by
    // the one on the higher joint. A machine seeds its parameters even if the merge below drops
    // its layer.
    for (const auto& [joint, machine] : machines)
    {
        SeedParameters(*machine, *parameters);
    }

    std::stable_sort(loadedLayers.begin(), loadedLayers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [joint, layer] : loadedLayers)
    {
        // Finds the first layer whose joint is not below the new one: with layers on 0, 5 and 9,
        // joint 7 lands before 9. This keeps the order that GetLayer's binary search needs, and a
        // layer already on the joint wins.
        const auto at =
            std::lower_bound(layers.begin(), layers.end(), joint,
                             [](const auto& entry, std::int32_t key) { return entry.first < key; });
        if (at != layers.end() && at->first == joint)
        {
            KIV_LOG_WARN("Animator \"{}\": a second layer on joint {} (\"{}\") is dropped", source, joint,
                         layer->GetName());
            continue;
        }
        layers.emplace(at, joint, std::move(layer));
    }
    if (dropped > 0)
    {
        KIV_LOG_WARN(
            "Animator \"{}\": {} layer(s) on a joint an earlier layer of the file holds are dropped (the "
            "first: {})",
            source, dropped, firstDropped);
    }

    for (const auto& [socketName, socket] : skeleton->sockets)
    {
        // An existing entry keeps its value and address. Map entries do not move when others are
        // added, so references from GetSocketTransform survive another load.
        socketTransforms.try_emplace(socketName, Matrix4x4<float>());
    }
    RebuildJointTables();
    loaded = true;
}

void AnimatorComponent::RebuildJointTables()
{
    const std::size_t jointCount = std::min(skeleton->joints.size(), Skeleton::MaxJoints);
    baseLayer = GetLayer(0);
    overlayAt.assign(jointCount, nullptr);
    for (const auto& [joint, layer] : layers)
    {
        // Joint 0 has no overlay entry, because ComputePose already starts from the base layer's
        // pose and would otherwise blend it with itself.
        if (joint != 0)
        {
            overlayAt[static_cast<std::size_t>(joint)] = layer.get();
        }
    }
    inverseBindRows.resize(jointCount);
    affineBind.assign(jointCount, false);
    socketsAt.assign(jointCount, {});
    for (std::size_t j = 0; j < jointCount; ++j)
    {
        const Joint& joint = skeleton->joints[j];
        // The skin reading stores each joint's inverse bind matrix transposed.
        inverseBindRows[j] = joint.inverseBindMatrix.Transpose();
        affineBind[j] = IsAffine(inverseBindRows[j]);
        for (const std::string& socketName : joint.sockets)
        {
            const auto socket = skeleton->sockets.find(socketName);
            const auto world = socketTransforms.find(socketName);
            if (socket == skeleton->sockets.end() || world == socketTransforms.end())
            {
                continue;  // a name the socket table lacks: the skeleton never gives one
            }
            // The link holds addresses inside both maps, so neither entry may be erased while the
            // tables are in use.
            socketsAt[j].push_back({&socket->second.transform, &world->second});
        }
    }
}

void AnimatorComponent::Update(float deltaSeconds)
{
    // A base layer exists only after a load, which also made the parameter table dereferenced
    // below. Without one, the overlay layers do not advance either.
    if (baseLayer == nullptr)
    {
        return;
    }
    for (auto& [joint, layer] : layers)
    {
        layer->Update(deltaSeconds, *parameters);
    }
    // Without a base pose (no clip, no state yet, or "NONE") the palette and sockets keep their last values.
    if (baseLayer->GetPose() == nullptr)
    {
        return;
    }
    ComputePose(0, nullptr, Matrix4x4<float>());
}

void AnimatorComponent::ComputePose(std::int32_t joint, AnimationLayer* activeLayer,
                                    const Matrix4x4<float>& parentModel)
{
    // Before the first load the table is empty, so every index is refused, and children pass the
    // same check as direct calls.
    if (joint < 0 || static_cast<std::size_t>(joint) >= overlayAt.size())
    {
        ThrowInvalidSubscript();
    }
    const auto j = static_cast<std::size_t>(joint);
    const AnimationLayer::Pose* basePose = baseLayer != nullptr ? baseLayer->GetPose() : nullptr;
    Matrix4x4<float> local = basePose != nullptr ? (*basePose)[j] : Matrix4x4<float>();
    if (overlayAt[j] != nullptr)
    {
        activeLayer = overlayAt[j];  // a deeper layer takes over its subtree, even without a pose
    }
    if (activeLayer != nullptr)
    {
        if (const AnimationLayer::Pose* overlay = activeLayer->GetPose())
        {
            // At full weight the overlay replaces the base outright (taking a matrix apart and putting it
            // back together only adds rounding); at zero weight the base stays.
            const float weight = std::clamp(activeLayer->GetWeight(), 0.0f, 1.0f);
            if (weight >= 1.0f)
            {
                local = (*overlay)[j];
            }
            else if (weight > 0.0f)
            {
                local = BlendTransforms(local, (*overlay)[j], weight);
            }
        }
    }
    // Poses are composed from scale, rotation and translation, so local and model matrices are affine.
    const Matrix4x4<float> model = AffineProduct(local, parentModel);
    // With row vectors the left factor applies first: the inverse bind takes a vertex into joint
    // space, then the model matrix poses it. A bind matrix that is not affine needs the full
    // product, since the short one ignores its last column.
    palette[j] = affineBind[j] ? AffineProduct(inverseBindRows[j], model) : inverseBindRows[j] * model;
    // The actor's transform is read at this moment, so a later move of the actor reaches the
    // sockets only with the next composition.
    for (const SocketLink& socket : socketsAt[j])
    {
        *socket.world = *socket.local * model * owner->transform;
    }
    // The children must form a tree, or the recursion would not end. The layer pointer is passed
    // by value, so an overlay taken up here does not reach siblings.
    for (const std::int32_t child : skeleton->joints[j].children)
    {
        ComputePose(child, activeLayer, model);
    }
}

void AnimatorComponent::SetBool(std::string_view name, bool value)
{
    if (loaded)
    {
        parameters->SetBool(UpToZero(name), value);
    }
}

void AnimatorComponent::SetFloat(std::string_view name, float value)
{
    if (loaded)
    {
        parameters->SetFloat(UpToZero(name), value);
    }
}

void AnimatorComponent::SetTrigger(std::string_view name)
{
    if (loaded)
    {
        parameters->SetBool(UpToZero(name), true);
    }
}

// The search gives the first joint not below the one asked for, hence the equality test: with
// layers on 0 and 5, asking for 3 finds 5 and gives null.
AnimationLayer* AnimatorComponent::GetLayer(std::int32_t joint) const
{
    const auto at = std::lower_bound(layers.begin(), layers.end(), joint,
                                     [](const auto& entry, std::int32_t key) { return entry.first < key; });
    return at != layers.end() && at->first == joint ? at->second.get() : nullptr;
}

AnimationPlayer* AnimatorComponent::GetCurrentAnimation(std::int32_t joint) const
{
    const AnimationLayer* layer = GetLayer(joint);
    return layer != nullptr ? layer->GetCurrentPlayer() : nullptr;
}

const Matrix4x4<float>& AnimatorComponent::GetSocketTransform(std::string_view name) const
{
    // The key is built in a shared member buffer, so despite being const this method must not run
    // concurrently on one component.
    socketKey.assign(UpToZero(name));
    socketKey += "_socket";
    const auto it = socketTransforms.find(socketKey);
    if (it == socketTransforms.end())
    {
        ThrowInvalidKey();
    }
    return it->second;
}

// Compares addresses, not values: a copy of a socket transform gives false.
bool AnimatorComponent::IsSocketTransform(const Matrix4x4<float>* transform) const
{
    return std::any_of(socketTransforms.begin(), socketTransforms.end(),
                       [transform](const auto& socket) { return &socket.second == transform; });
}
}  // namespace Kiv
