// Path resolution and JSON loading run on the main thread and the level-loading thread at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AssetRoots.h"

namespace
{
namespace fs = std::filesystem;

TEST(AssetRootsThreading, ConcurrentResolutionAndLoading)
{
    // The root is a global that the workers read without a lock, so it is swapped before the first
    // thread starts and put back only after the last join.
    const fs::path saved = EngineAssetRoot;
    const fs::path root =
        fs::weakly_canonical(fs::temp_directory_path() / ("kiv_asset_threads_" + std::to_string(::getpid())));
    fs::create_directories(root / "Config");
    for (int i = 0; i < 4; ++i)
    {
        std::ofstream(root / "Config" / ("file" + std::to_string(i) + ".json")) << "{\"Index\": " << i << "}";
    }
    EngineAssetRoot = root;

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &root, &failures]
            {
                for (int round = 0; round < 50; ++round)
                {
                    // Staggers the threads: in round 0 threads 0 to 3 ask for files 0 to 3, in
                    // round 1 for 1, 2, 3 and 0.
                    const int i = (t + round) % 4;
                    const std::string text = "Config/file" + std::to_string(i) + ".json";
                    rapidjson::Document document;
                    // The order matters, since "Index" may be read only once loading has
                    // succeeded. A name with no file behind it must come back unchanged.
                    if (ResolveAssetPath("EngineAssets/" + text) != root / text ||
                        !LoadJsonDocument(text, document) || document["Index"].GetInt() != i ||
                        ResolveAssetPath("Missing.json") != "Missing.json")
                    {
                        // Workers just count; the single expectation runs on the main thread after
                        // the joins.
                        ++failures;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EngineAssetRoot = saved;
    fs::remove_all(root);
}
}  // namespace
