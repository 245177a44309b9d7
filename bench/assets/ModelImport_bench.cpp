// Importing FBX files through the engine's importer, against assimp reading the same file on its own with
// the same settings (the importer's reader properties): without post-processing, the floor under our
// layer; and with the processing the importer itself does after reading (triangles, tangents where the
// file has none, identical vertices welded, at most four influences a vertex), the same work.
// Two models: the small sample character, and a realistic one (10,100 control points, a 60-joint skin, a
// 2-second clip at 30 frames a second). Every import is checked; the counts read are reported.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <filesystem>

#include "bench/KeepFreedMemory.h"
#include "engine/assets/ModelImporter.h"
#include "platform/fbx/ReaderSettings.h"

namespace
{
const std::filesystem::path Samples(KIV_ASSET_DIR);
const std::filesystem::path Models(KIV_BENCH_MODEL_DIR);

struct Model
{
    std::filesystem::path mesh;
    std::filesystem::path clip;
    std::size_t joints;  // in the skeleton, as both readers see it
    std::uint32_t frames;
};
const Model Small{Samples / "Meshes/SK_Player.fbx", Samples / "Animations/SK_Player_Run.fbx", 8, 21};
const Model Realistic{Models / "SK_Realistic.fbx", Models / "SK_Realistic_Clip.fbx", 60, 61};

void ImportMesh(benchmark::State& state, const Model& model)
{
    ModelImporter::Initialize();
    ModelImportResult result;
    for (auto _ : state)
    {
        result = ModelImportResult{};
        const ModelImportStatus status = ModelImporter::ImportMesh(model.mesh, result, false, true);
        if (status.status != ModelImportStatus::Success)
        {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(result.parts.data());
    }
    ModelImporter::Shutdown();
    if (result.skeleton.joints.size() < model.joints || result.vertexCount == 0)
    {
        state.SkipWithError("the import lacks joints or vertices");
    }
    state.counters["vertices"] = double(result.vertexCount);
    state.counters["triangles"] = double(result.indexCount / 3);
    state.counters["joints"] = double(result.skeleton.joints.size());
}

// What the importer does to a mesh after reading it, as assimp's post-processing steps.
constexpr unsigned ImporterProcessing = aiProcess_Triangulate | aiProcess_CalcTangentSpace |
                                        aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights;

void AssimpReadMesh(benchmark::State& state, const Model& model, unsigned processing)
{
    Assimp::Importer importer;
    Kiv::Fbx::ApplyReaderSettings(importer);
    double vertices = 0;
    double faces = 0;
    double bones = 0;
    for (auto _ : state)
    {
        const aiScene* scene = importer.ReadFile(model.mesh.string(), processing);
        if (scene == nullptr || scene->mNumMeshes == 0)
        {
            state.SkipWithError("read failed");
            break;
        }
        vertices = faces = bones = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        {
            vertices += scene->mMeshes[m]->mNumVertices;
            faces += scene->mMeshes[m]->mNumFaces;
            bones += scene->mMeshes[m]->mNumBones;
        }
        benchmark::DoNotOptimize(scene);
        importer.FreeScene();
    }
    if (vertices == 0 || bones == 0)
    {
        state.SkipWithError("the read lacks vertices or bones");
    }
    state.counters["vertices"] = vertices;
    state.counters["faces"] = faces;
    state.counters["bones"] = bones;
}

void ImportAnimation(benchmark::State& state, const Model& model)
{
    ModelImporter::Initialize();
    AnimationImportResult result;
    for (auto _ : state)
    {
        result = AnimationImportResult{};
        const ModelImportStatus status = ModelImporter::ImportAnimation(model.clip, result);
        if (status.status != ModelImportStatus::Success)
        {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(result.frames.data());
    }
    ModelImporter::Shutdown();
    if (result.frameCount != model.frames || result.frames.size() != model.frames ||
        result.frames.back().jointLocalTransforms.size() < model.joints)
    {
        state.SkipWithError("the clip lacks frames or joints");
    }
    state.counters["frames"] = double(result.frames.size());
    state.counters["joints"] =
        result.frames.empty() ? 0.0 : double(result.frames.back().jointLocalTransforms.size());
}

void AssimpReadClip(benchmark::State& state, const Model& model)
{
    Assimp::Importer importer;
    Kiv::Fbx::ApplyReaderSettings(importer);
    double channels = 0;
    for (auto _ : state)
    {
        const aiScene* scene = importer.ReadFile(model.clip.string(), 0);
        if (scene == nullptr || scene->mNumAnimations == 0)
        {
            state.SkipWithError("read failed");
            break;
        }
        channels = scene->mAnimations[0]->mNumChannels;
        benchmark::DoNotOptimize(scene);
        importer.FreeScene();
    }
    if (channels == 0)
    {
        state.SkipWithError("the clip has no channels");
    }
    state.counters["channels"] = channels;
}
}  // namespace

BENCHMARK_CAPTURE(ImportMesh, Small, Small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadMesh, Small, Small, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadMesh, SmallProcessed, Small, ImporterProcessing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportMesh, Realistic, Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadMesh, Realistic, Realistic, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadMesh, RealisticProcessed, Realistic, ImporterProcessing)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportAnimation, Small, Small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadClip, Small, Small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportAnimation, Realistic, Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpReadClip, Realistic, Realistic)->Unit(benchmark::kMillisecond);
