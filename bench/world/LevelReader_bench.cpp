// Reading a level file into records against reading and parsing the same file with RapidJSON alone, the
// same way (read as the level reader reads it, parsed in place, in the file's own buffer).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "GeneratedLevel.h"
#include "bench/KeepFreedMemory.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/world/level/LevelLoader.h"

namespace
{
void BM_RapidJsonParseInSitu(benchmark::State& state)
{
    // Fetched before the loop, so that writing the level is not timed.
    const auto& path = GeneratedLevel();
    std::size_t actors = 0;
    for (auto _ : state)
    {
        // Parsing in place rewrites this buffer and leaves the document's strings pointing into
        // it. The file is therefore read again in each iteration, and the text is declared first
        // so that it outlives the document.
        std::string text;
        Kiv::ContentFile::Read(path, Kiv::ContentBounds::Level, text);
        rapidjson::Document document;
        document.ParseInsitu(text.data());
        // A failed parse counts as 0 actors, which the check after the loop reports.
        actors = document.HasParseError() ? 0 : document["Actors"].Size();
        benchmark::DoNotOptimize(document.IsObject());
    }
    if (actors != GeneratedLevelActors())
    {
        state.SkipWithError("the parsed level lacks actors");
    }
    state.counters["actors"] = static_cast<double>(actors);
    // Iterations times file size, which gives the throughput in bytes per second.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_RapidJsonParseInSitu)->Unit(benchmark::kMillisecond);

void BM_LevelLoaderLoadLevelFile(benchmark::State& state)
{
    const auto& path = GeneratedLevel();
    std::size_t actors = 0;
    for (auto _ : state)
    {
        // The records live for one iteration, so freeing them is timed too, as it is for the
        // document above.
        const std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(path.string(), nullptr);
        actors = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    // Checked once after the loop, on the last iteration's count, to keep the comparison out of
    // the timing.
    if (actors != GeneratedLevelActors())
    {
        state.SkipWithError("the reader did not read every actor");
    }
    state.counters["actors"] = static_cast<double>(actors);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LevelLoaderLoadLevelFile)->Unit(benchmark::kMillisecond);
}  // namespace
