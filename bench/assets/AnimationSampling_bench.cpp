// Sampling and composing the poses of 100 characters of 64 joints a frame at 60 updates a second: the clip
// players' update (frames looked up by joint name and taken apart, scale and translation interpolated,
// rotation slerped, the pose entry composed) followed by the walk from local to model space and the
// skinning palette. The baseline is a plain sampler of the same clip stored by joint index, which takes
// both frames apart on every update.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchCharacters.h"
#include "engine/assets/AnimationPlayer.h"

namespace
{
using namespace BenchCharacters;

// Local to model space (a child's model matrix is its local matrix times its parent's), then the palette
// entry: the transposed inverse bind matrix times the model matrix.
void Compose(const Skeleton& skeleton, const AnimationPlayer::Pose& local, std::array<Mat, Joints>& model,
             std::array<Mat, Joints>& palette)
{
    for (std::size_t j = 0; j < Joints; ++j)
    {
        const std::int32_t parent = skeleton.joints[j].parent;
        model[j] = parent < 0 ? local[j] : local[j] * model[static_cast<std::size_t>(parent)];
        palette[j] = skeleton.joints[j].inverseBindMatrix.Transpose() * model[j];
    }
}

void SetJointsPerMicrosecond(benchmark::State& state)
{
    state.counters["joints_per_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Characters * Joints / 1e6, benchmark::Counter::kIsRate);
}

void SampleAndCompose(benchmark::State& state)
{
    const Skeleton skeleton = MakeSkeleton();
    const std::shared_ptr<Mesh::Animation> clip = MakeClip(skeleton);
    std::vector<std::unique_ptr<AnimationPlayer>> players;
    for (int c = 0; c < Characters; ++c)
    {
        players.push_back(std::make_unique<AnimationPlayer>(nullptr, skeleton));
        players.back()->SetAnimation(clip, 0);
        players.back()->ClearFinished();
        players.back()->Update(0.0137f * static_cast<float>(c));  // characters out of step
    }
    std::vector<std::array<Mat, Joints>> model(Characters);
    std::vector<std::array<Mat, Joints>> palette(Characters);
    for (auto _ : state)
    {
        for (int c = 0; c < Characters; ++c)
        {
            players[static_cast<std::size_t>(c)]->Update(FrameTime);
            Compose(skeleton, players[static_cast<std::size_t>(c)]->GetPose(),
                    model[static_cast<std::size_t>(c)], palette[static_cast<std::size_t>(c)]);
        }
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
    }
    SetJointsPerMicrosecond(state);
}

// The same interpolation and composition over frames stored by joint index, both frames taken apart on
// every update, with the frame bookkeeping reduced to a position per character.
void SampleAndComposeByIndex(benchmark::State& state)
{
    const Skeleton skeleton = MakeSkeleton();
    std::vector<std::array<Mat, Joints>> frames(Frames);
    for (std::size_t f = 0; f < Frames; ++f)
    {
        for (std::size_t j = 0; j < Joints; ++j)
        {
            frames[f][j] = JointAt(j, f);
        }
    }
    std::vector<float> positions(Characters);
    for (int c = 0; c < Characters; ++c)
    {
        positions[static_cast<std::size_t>(c)] = std::fmod(0.0137f * static_cast<float>(c) * 30.0f, 30.0f);
    }
    AnimationPlayer::Pose local{};
    std::vector<std::array<Mat, Joints>> model(Characters);
    std::vector<std::array<Mat, Joints>> palette(Characters);
    for (auto _ : state)
    {
        for (int c = 0; c < Characters; ++c)
        {
            float& position = positions[static_cast<std::size_t>(c)];
            position = std::fmod(position + FrameTime * 30.0f, static_cast<float>(Frames));
            const auto current = static_cast<std::size_t>(position);
            const std::size_t next = (current + 1) % Frames;
            const float t = position - static_cast<float>(current);
            for (std::size_t j = 0; j < Joints; ++j)
            {
                Vec3 sa, sb, ta, tb;
                Quat ra, rb;
                Mat::Decompose(frames[current][j], sa, ra, ta);
                Mat::Decompose(frames[next][j], sb, rb, tb);
                local[j] = Mat::Compose(sa + (sb - sa) * t, Quat::Slerp(ra, rb, t), ta + (tb - ta) * t);
            }
            Compose(skeleton, local, model[static_cast<std::size_t>(c)],
                    palette[static_cast<std::size_t>(c)]);
        }
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
    }
    SetJointsPerMicrosecond(state);
}
}  // namespace

BENCHMARK(SampleAndCompose)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(SampleAndComposeByIndex)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
