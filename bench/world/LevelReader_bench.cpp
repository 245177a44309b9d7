// Reading a level file into records against parsing the same file with RapidJSON alone.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "GeneratedLevel.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/ReadWholeFile.h"

namespace
{
// Keep freed memory in the heap: otherwise each iteration's multi-megabyte buffers come back from the
// kernel as fresh pages, and page faults and reallocation copies would swamp what is being compared.
[[maybe_unused]] const bool heapKept = []
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    return true;
}();

void BM_RapidJsonParseOnly(benchmark::State& state)
{
    const auto& path = GeneratedLevel();
    for (auto _ : state)
    {
        std::string text;
        ReadWholeFile(path, text);
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_RapidJsonParseOnly)->Unit(benchmark::kMillisecond);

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
