// Animator files, loaded onto an actor with a small skeleton as the level spawner loads them, then animated
// for a few frames with every declared parameter set. The input is also the file "fuzz.json" of the scratch
// asset root, so a layer whose state machine or clip set is "fuzz.json" reads the same bytes as that file
// (one object can hold "Layers", a machine's "Name", "TypeID" and "States", and "Animations"). Clips come
// from a lookup that makes one of a few frames for every joint, as an imported clip would have.
// Seeds: Animations/AnimatorJSONs/*_Animator.json
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/AnimatorFile.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// Root, Hips under it, Spine and Leg under Hips, Head under Spine; a socket on the head.
std::shared_ptr<Mesh> SkinnedMesh()
{
    auto mesh = std::make_shared<Mesh>();
    Skeleton& skeleton = *mesh->GetSkeleton();
    const std::pair<const char*, std::int32_t> joints[] = {
        {"Root", -1}, {"Hips", 0}, {"Spine", 1}, {"Leg", 1}, {"Head", 2}};
    for (const auto& [name, parent] : joints)
    {
        Joint joint;
        joint.name = name;
        joint.parent = parent;
        if (parent >= 0)
        {
            skeleton.joints[static_cast<std::size_t>(parent)].children.push_back(
                static_cast<std::int32_t>(skeleton.joints.size()));
        }
        skeleton.jointIndex.emplace(name, skeleton.joints.size());
        skeleton.joints.push_back(std::move(joint));
    }
    skeleton.joints[4].sockets.push_back("head_socket");
    skeleton.sockets.emplace("head_socket", Skeleton::Socket{"head_socket", {}});
    return mesh;
}

std::shared_ptr<Mesh::Animation> MakeClip(const ClipSetEntry& entry, const std::string&)
{
    static const std::shared_ptr<Mesh> mesh = SkinnedMesh();
    auto clip = std::make_shared<Mesh::Animation>();
    clip->Name = entry.Name;
    clip->FrameRate = 30.0f;
    constexpr std::size_t Frames = 4;
    clip->Duration = static_cast<float>(Frames - 1) / clip->FrameRate;
    for (std::size_t f = 0; f < Frames; ++f)
    {
        auto& frame = clip->Frames.emplace_back();
        for (const Joint& joint : mesh->GetSkeleton()->joints)
        {
            CommonUtilities::Matrix4x4<float> pose;
            pose.SetPosition({static_cast<float>(f), 1.0f, 0.0f});
            frame[joint.name] = pose;
        }
    }
    return clip;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseScratchAssetRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Kiv::Fuzz::WriteScratchFile("fuzz.json", data, size);
    // A library per input: machines are cached by name for the whole run otherwise.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);

    const AnimatorFile file = ParseAnimatorFile(text);
    for (const bool statesOnly : {false, true})
    {
        Actor actor;
        actor.EmplaceComponent<MeshComponent>(SkinnedMesh());
        auto* animator = actor.AddComponent<Kiv::AnimatorComponent>();
        animator->LoadAnimator(file, "fuzz.json", statesOnly, MakeClip);

        // Every parameter the machine in the input declares, set to a value that passes a condition.
        Kiv::StateMachineLibrary own;
        std::shared_ptr<Kiv::StateMachine> machine;
        if (own.LoadText(text, machine, false) && machine != nullptr)
        {
            for (const AnimatorParameter& parameter : machine->GetParameters())
            {
                animator->SetBool(parameter.Name, true);
                animator->SetTrigger(parameter.Name);
                animator->SetFloat(parameter.Name, 1.0f);
            }
        }
        for (const float step : {0.0f, 1.0f / 30.0f, 0.5f, 2.0f})
        {
            animator->Update(step);
        }
        if (animator->IsLoaded())
        {
            static_cast<void>(animator->GetSocketTransform("head"));
        }
    }
    return 0;
}
