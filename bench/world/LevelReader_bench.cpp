// Reading a level file into records against reading and parsing the same file with RapidJSON alone, the
// same way (in place, in the file's own buffer).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "bench/KeepFreedMemory.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/ReadWholeFile.h"

namespace
{
std::string MatrixText(int seed)
{
    std::ostringstream out;
    out << "[1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, " << seed * 10.5 << ", "
        << seed * -3.25 << ", " << seed % 700 << ".5, 1.0]";
    return out.str();
}

// A level file of about 5 MB with the mix of a real level: meshes with bodies, lights, scripts.
const std::filesystem::path& GeneratedLevel()
{
    static const std::filesystem::path path = []
    {
        const auto folder = std::filesystem::temp_directory_path() / "kiv_world_bench";
        std::filesystem::create_directories(folder);
        const auto file = folder / "generated_Level.json";
        std::ofstream out(file);
        out << "{\"Actors\": [\n";
        std::size_t written = 0;
        for (int i = 0; written < 5u * 1024u * 1024u; ++i)
        {
            std::ostringstream actor;
            actor << (i ? ",\n" : "") << "{\"Name\": \"Actor_" << i << "\", \"Archetype\": \""
                  << (i % 10 == 0 ? "PointLight" : "StaticMeshActor")
                  << "\", \"Transform\": " << MatrixText(i) << ", \"Tags\": [\"tag_" << i % 17
                  << "\", \"static\"], \"Components\": [";
            if (i % 10 == 0)
            {
                actor << "{\"Name\": \"Light\", \"TypeID\": 3, \"Color\": [1.0, 0.8, 0.6, 1.0], "
                         "\"Intensity\": 8.0, "
                         "\"AttenuationRadius\": 1500.0}";
            }
            else
            {
                actor << "{\"Name\": \"Mesh\", \"TypeID\": 1, \"Mesh\": \"SM_Rock_" << i % 40
                      << "\", \"ContentPath\": \"/Game/Models/Rocks/SM_Rock_" << i % 40
                      << "\", \"Materials\": [\"M_Rock.json\", \"M_Moss_Triplanar.json\"]}, "
                      << "{\"Name\": \"Body\", \"TypeID\": -1, \"CustomType\": \"PhysX_C\", \"Transform\": "
                      << MatrixText(i)
                      << ", \"Properties\": [{\"Name\": \"ActorType\", \"Value\": \"Static\"}, "
                      << "{\"Name\": \"PhysicsGeometryType\", \"Value\": \"TriangleMesh\"}, "
                      << "{\"Name\": \"Mesh\", \"Value\": \"StaticMesh'/Game/Models/Rocks/SM_Rock_" << i % 40
                      << ".SM_Rock_" << i % 40
                      << "'\"}, {\"Name\": \"PhysicsMaterial\", \"Value\": \"PM_Stone\"}, "
                      << "{\"Name\": \"UberGraphFrame\", \"Value\": {}}]}";
                if (i % 7 == 0)
                {
                    actor << ", {\"Name\": \"Script\", \"TypeID\": -1, \"CustomType\": \"NodeScript_C\", "
                             "\"Properties\": [{\"Name\": \"ScriptName\", \"Value\": \"Rock.bson\"}]}";
                }
            }
            actor << "]}";
            const std::string text = actor.str();
            out << text;
            written += text.size();
        }
        out << "\n]}\n";
        return file;
    }();
    return path;
}

void BM_RapidJsonParseInSitu(benchmark::State& state)
{
    const auto& path = GeneratedLevel();
    std::size_t actors = 0;
    for (auto _ : state)
    {
        std::string text;
        ReadWholeFile(path, text);
        rapidjson::Document document;
        document.ParseInsitu(text.data());
        actors = document.HasParseError() ? 0 : document["Actors"].Size();
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.counters["actors"] = static_cast<double>(actors);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_RapidJsonParseInSitu)->Unit(benchmark::kMillisecond);

void BM_LevelLoaderLoadLevelFile(benchmark::State& state)
{
    const auto& path = GeneratedLevel();
    std::size_t actors = 0;
    for (auto _ : state)
    {
        const std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(path.string(), nullptr);
        actors = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["actors"] = static_cast<double>(actors);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LevelLoaderLoadLevelFile)->Unit(benchmark::kMillisecond);
}  // namespace
