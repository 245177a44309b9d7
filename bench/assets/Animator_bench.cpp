// 100 animated characters of 64 joints updated a frame at 60 updates a second through their animators: a
// base layer whose machine cross-fades between two clips as each character starts and stops running, an
// upper-body layer on a subtree of 31 joints, transition tests against the parameters, the pose composition
// into the skinning palette and the sockets. The baseline is sampling alone: the same clip players on the
// same clips, advanced and sampled as the animators sample them, with nothing around them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchCharacters.h"
#include "engine/assets/AnimationPlayer.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"

namespace
{
namespace fs = std::filesystem;
using namespace BenchCharacters;

constexpr std::int32_t UpperJoint = 2;  // its subtree holds 31 joints
// Each character starts or stops running every this many frames, out of step with the others; a
// cross-fade lasts 0.2 s (12 frames), so a tenth of the characters blend two clips at any time.
constexpr int ToggleFrames = 120;

// The benchmark skeleton in a mesh, with two sockets.
std::shared_ptr<Mesh> MakeMesh()
{
    auto mesh = std::make_shared<Mesh>();
    Skeleton& skeleton = *mesh->GetSkeleton();
    skeleton = MakeSkeleton();
    for (const auto& [name, joint] : {std::pair{"thruster_socket", 3}, std::pair{"fireStarter_socket", 9}})
    {
        skeleton.sockets.emplace(name, Skeleton::Socket{name, Mat::CreateTranslation({0.0f, 5.0f, 0.0f})});
        skeleton.joints[joint].sockets.push_back(name);
    }
    return mesh;
}

// Animator, machines and clip sets in a scratch asset root for the run.
class BenchAssets
{
public:
    BenchAssets()
    {
        savedRoot = EngineAssetRoot;
        root = fs::temp_directory_path() / ("kiv_animator_bench_" + std::to_string(::getpid()));
        fs::create_directories(root);
        EngineAssetRoot = root;
        Write("Base_SM.json", R"({"Name": "BenchBase", "TypeID": 1,
            "Parameters": [{"Name": "IsRunning", "TypeID": 1}, {"Name": "IsJumping", "TypeID": 1}],
            "AnyStateTransitions": [{"DestinationName": "Idle", "BlendTime": 0.1,
                "Conditions": [{"TypeID": 1, "Name": "IsJumping", "Value": true}]}],
            "States": [
                {"Name": "Idle", "Transitions": [{"DestinationName": "Run", "BlendTime": 0.2,
                    "Conditions": [{"TypeID": 1, "Name": "IsRunning", "Value": true}]}]},
                {"Name": "Run", "Transitions": [{"DestinationName": "Idle", "BlendTime": 0.2,
                    "Conditions": [{"TypeID": 1, "Name": "IsRunning", "Value": false}]}]}]})");
        Write("Upper_SM.json", R"({"Name": "BenchUpper", "TypeID": 1,
            "Parameters": [{"Name": "IsAttacking", "TypeID": 1}],
            "States": [{"Name": "Wave", "Transitions": [{"DestinationName": "NONE", "BlendTime": 0.2,
                "Conditions": [{"TypeID": 1, "Name": "IsAttacking", "Value": true}]}]}]})");
        Write("Base_Clips.json", R"({"Animations": [{"Name": "Idle", "Path": "Idle.fbx", "IsLooping": true},
            {"Name": "Run", "Path": "Run.fbx", "IsLooping": true,
             "FrameEvents": [{"Name": "Step", "FrameIndex": 4}, {"Name": "Step", "FrameIndex": 19}]}]})");
        Write("Upper_Clips.json",
              R"({"Animations": [{"Name": "Wave", "Path": "Wave.fbx", "IsLooping": true}]})");
        Write("Bench_Animator.json", R"({"Layers": [
            {"Name": "Base", "JointIndex": 0, "StateMachinePath": "Base_SM.json", "AnimationsPath": "Base_Clips.json"},
            {"Name": "Upper", "JointIndex": 2, "StateMachinePath": "Upper_SM.json", "AnimationsPath": "Upper_Clips.json"}]})");
    }

    ~BenchAssets()
    {
        EngineAssetRoot = savedRoot;
        fs::remove_all(root);
    }

    void Write(const std::string& name, const std::string& text) const { std::ofstream(root / name) << text; }

private:
    fs::path root;
    fs::path savedRoot;
};

struct Cast
{
    explicit Cast(bool transitions) : mesh(MakeMesh())
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
        const Skeleton& skeleton = *mesh->GetSkeleton();
        idle = MakeClip(skeleton, 0.0f);
        run = MakeClip(skeleton, 1.3f);
        wave = MakeClip(skeleton, 2.1f);
        const AnimationLayer::ClipLookup lookup = [this](const ClipSetEntry& entry, const std::string&) {
            return entry.Name == "Idle" ? idle : entry.Name == "Run" ? run : wave;
        };
        rapidjson::Document document;
        LoadJsonDocument("Bench_Animator.json", document);
        const AnimatorFile file = ReadAnimatorFile(document);
        for (int c = 0; c < Characters; ++c)
        {
            actors.push_back(std::make_unique<Actor>());
            actors.back()->EmplaceComponent<MeshComponent>(mesh);
            auto* animator = actors.back()->AddComponent<Kiv::AnimatorComponent>();
            animator->LoadAnimator(file, "Bench_Animator.json", false, lookup);
            animators.push_back(animator);
        }
        withTransitions = transitions;
    }

    void Frame()
    {
        for (int c = 0; c < Characters; ++c)
        {
            const int step = frame + c * 7;
            if (withTransitions && step % ToggleFrames == 0)
            {
                animators[static_cast<std::size_t>(c)]->SetBool("IsRunning", (step / ToggleFrames) % 2 == 1);
            }
            animators[static_cast<std::size_t>(c)]->Update(FrameTime);
        }
        ++frame;
    }

    BenchAssets assets;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Mesh::Animation> idle, run, wave;
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<Kiv::AnimatorComponent*> animators;
    bool withTransitions = false;
    int frame = 0;
};

void SetCharacterTime(benchmark::State& state)
{
    state.counters["us_per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Characters / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Animators(benchmark::State& state)
{
    Cast cast(state.range(0) != 0);
    for (int warmUp = 0; warmUp < ToggleFrames; ++warmUp)
    {
        cast.Frame();
    }
    for (auto _ : state)
    {
        cast.Frame();
        benchmark::DoNotOptimize(cast.animators.back()->GetBoneTransforms().data());
        benchmark::ClobberMemory();
    }
    SetCharacterTime(state);
}

// The clip players of the same characters alone, doing the sampling the animators do: the whole-body clip
// (and, for the twelve frames of a cross-fade, the clip faded to as well) and the upper-body clip.
void SamplingAlone(benchmark::State& state)
{
    const bool transitions = state.range(0) != 0;
    const std::shared_ptr<Mesh> mesh = MakeMesh();
    const Skeleton& skeleton = *mesh->GetSkeleton();
    const std::shared_ptr<Mesh::Animation> clips[] = {MakeClip(skeleton, 0.0f), MakeClip(skeleton, 1.3f)};
    const std::shared_ptr<Mesh::Animation> wave = MakeClip(skeleton, 2.1f);
    struct Character
    {
        std::unique_ptr<AnimationPlayer> base[2];
        std::unique_ptr<AnimationPlayer> upper;
    };
    std::vector<Character> characters(Characters);
    const auto makePlayer = [&](const std::shared_ptr<Mesh::Animation>& clip, std::int32_t joint)
    {
        auto player = std::make_unique<AnimationPlayer>(nullptr, skeleton);
        player->SetAnimation(clip, joint);
        player->ClearFinished();
        return player;
    };
    for (Character& character : characters)
    {
        character.base[0] = makePlayer(clips[0], 0);
        character.base[1] = makePlayer(clips[1], 0);
        character.upper = makePlayer(wave, UpperJoint);
    }
    constexpr int BlendFrames = 12;  // 0.2 s at 60 updates a second
    int frame = ToggleFrames;        // past the animators' warm-up
    for (auto _ : state)
    {
        for (int c = 0; c < Characters; ++c)
        {
            Character& character = characters[static_cast<std::size_t>(c)];
            const int step = frame + c * 7;
            const int playing = transitions ? (step / ToggleFrames) % 2 : 0;
            character.base[playing]->Update(FrameTime);
            if (transitions && step % ToggleFrames < BlendFrames)
            {
                character.base[1 - playing]->Update(FrameTime);
            }
            character.upper->Update(FrameTime);
        }
        ++frame;
        benchmark::DoNotOptimize(characters.back().upper->GetPose().data());
        benchmark::ClobberMemory();
    }
    SetCharacterTime(state);
}
}  // namespace

BENCHMARK(Animators)->Arg(0)->Arg(1)->ArgNames({"transitions"})->Unit(benchmark::kMicrosecond);
BENCHMARK(SamplingAlone)->Arg(0)->Arg(1)->ArgNames({"transitions"})->Unit(benchmark::kMicrosecond);
