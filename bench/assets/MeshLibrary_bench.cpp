// Looking up cached models through the mesh library against a plain hash map of the same keys and shared
// meshes: the library's GetMesh must stay a thin layer over the map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"

namespace
{
namespace fs = std::filesystem;

constexpr int Models = 64;

// Resolved paths of 64 copies of the sample crate, as a level's mesh components pass them.
const std::vector<std::string>& ModelPaths()
{
    static const std::vector<std::string> paths = []
    {
        const fs::path folder = fs::temp_directory_path() / "kiv_assets_bench" / "Meshes" / "Props";
        fs::create_directories(folder);
        std::vector<std::string> result;
        for (int i = 0; i < Models; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "SM_Prop_%02d.fbx", i);
            const fs::path copy = folder / name;
            fs::copy_file(fs::path(KIV_ASSET_DIR) / "Meshes/SM_Crate.fbx", copy,
                          fs::copy_options::overwrite_existing);
            result.push_back(copy.string());
        }
        return result;
    }();
    return paths;
}

// The keys in a scattered order, so consecutive look-ups do not walk the table in order.
std::vector<std::string> LookupOrder()
{
    std::vector<std::string> order;
    for (int i = 0; i < Models; ++i)
    {
        order.push_back(ModelPaths()[static_cast<std::size_t>((i * 37) % Models)]);
    }
    return order;
}

void GetMeshCached(benchmark::State& state)
{
    ModelImporter::Initialize();
    Kiv::MeshLibrary library;
    for (const std::string& path : ModelPaths())
    {
        if (!library.GetMesh(path))
        {
            state.SkipWithError("import failed");
            return;
        }
    }
    const std::vector<std::string> order = LookupOrder();
    for (auto _ : state)
    {
        for (const std::string& path : order)
        {
            std::shared_ptr<Mesh> mesh = library.GetMesh(path);
            benchmark::DoNotOptimize(mesh.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * Models);
    ModelImporter::Shutdown();
}

void PlainHashMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, std::shared_ptr<Mesh>> map;
    for (const std::string& path : ModelPaths())
    {
        map.emplace(path, std::make_shared<Mesh>());
    }
    const std::vector<std::string> order = LookupOrder();
    for (auto _ : state)
    {
        for (const std::string& path : order)
        {
            const auto found = map.find(path);
            std::shared_ptr<Mesh> mesh = found != map.end() ? found->second : nullptr;
            benchmark::DoNotOptimize(mesh.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * Models);
}
}  // namespace

BENCHMARK(GetMeshCached)->MinTime(1.0);
BENCHMARK(PlainHashMapLookup)->MinTime(1.0);
