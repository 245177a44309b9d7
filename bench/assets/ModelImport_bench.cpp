// Importing the skinned sample character through the engine's importer, against assimp reading the same
// file on its own (the floor under our layer).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <filesystem>

#include "engine/assets/ModelImporter.h"

namespace
{
const std::filesystem::path Character = std::filesystem::path(KIV_ASSET_DIR) / "Meshes/SK_Player.fbx";
const std::filesystem::path Clip = std::filesystem::path(KIV_ASSET_DIR) / "Animations/SK_Player_Run.fbx";

void ImportMesh(benchmark::State& state)
{
    ModelImporter::Initialize();
    for (auto _ : state)
    {
        ModelImportResult result;
        const ModelImportStatus status = ModelImporter::ImportMesh(Character, result, false, true);
        if (status.status != ModelImportStatus::Success)
        {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(result.parts.data());
    }
    ModelImporter::Shutdown();
}

void AssimpReadFile(benchmark::State& state)
{
    Assimp::Importer importer;
    for (auto _ : state)
    {
        const aiScene* scene = importer.ReadFile(Character.string(), aiProcess_Triangulate);
        if (scene == nullptr)
        {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(scene);
        importer.FreeScene();
    }
}

void ImportAnimation(benchmark::State& state)
{
    ModelImporter::Initialize();
    for (auto _ : state)
    {
        AnimationImportResult result;
        ModelImporter::ImportAnimation(Clip, result);
        benchmark::DoNotOptimize(result.frames.data());
    }
    ModelImporter::Shutdown();
}

void AssimpReadClip(benchmark::State& state)
{
    Assimp::Importer importer;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(importer.ReadFile(Clip.string(), 0));
        importer.FreeScene();
    }
}
}  // namespace

BENCHMARK(ImportMesh)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(AssimpReadFile)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportAnimation)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(AssimpReadClip)->Iterations(100)->Unit(benchmark::kMillisecond);
