// The table of values made from byte strings (translated and reflected shader containers): looked up by the
// bytes themselves, not by where they lie, failures not kept, and sound when loading threads share it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/ContentCache.h"

namespace Kiv::Gpu
{
namespace
{

TEST(ContentCache, KeyedByTheBytesAndKeepingOnlyWhatWasMade)
{
    ContentCache<std::string> cache;
    int made = 0;
    const auto makeFrom = [&made](const std::string& bytes)
    {
        return [&made, bytes]() -> std::optional<std::string>
        {
            ++made;
            return "made from " + bytes;
        };
    };
    // Equal bytes at another address give the first value; bytes of the same length that differ in one
    // place, or a prefix of them, are other keys.
    std::string first = "container A";
    std::string copy = first;
    std::string changed = "container B";
    EXPECT_EQ(cache.Get(first.data(), first.size(), makeFrom(first)), "made from container A");
    EXPECT_EQ(cache.Get(copy.data(), copy.size(), makeFrom("other")), "made from container A");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(cache.Get(changed.data(), changed.size(), makeFrom(changed)), "made from container B");
    EXPECT_EQ(cache.Get(first.data(), 9, makeFrom("prefix")), "made from prefix");
    EXPECT_EQ(made, 3);

    // Bytes the maker fails on are tried again rather than remembered as a failure.
    const std::string broken = "broken";
    int tries = 0;
    const auto fail = [&tries]() -> std::optional<std::string>
    {
        ++tries;
        return std::nullopt;
    };
    EXPECT_FALSE(cache.Get(broken.data(), broken.size(), fail).has_value());
    EXPECT_FALSE(cache.Get(broken.data(), broken.size(), fail).has_value());
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(cache.Get(broken.data(), broken.size(), makeFrom(broken)), "made from broken");
    EXPECT_EQ(cache.Size(), 4u);
}

TEST(ContentCache, ThreadsSharingItAllSeeOneValuePerKey)
{
    ContentCache<std::vector<int>> cache;
    constexpr int Keys = 16;
    constexpr int Threads = 6;
    std::atomic<int> made{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 50; ++round)
                {
                    const int key = (round + t) % Keys;
                    const std::string bytes = "key " + std::to_string(key);
                    const std::optional<std::vector<int>> value =
                        cache.Get(bytes.data(), bytes.size(),
                                  [&]() -> std::optional<std::vector<int>>
                                  {
                                      ++made;
                                      return std::vector<int>(64, key);
                                  });
                    if (!value.has_value() || value->size() != 64 || value->front() != key)
                    {
                        ++wrong;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache.Size(), static_cast<std::size_t>(Keys));
    // A key may be made by more than one thread only while none has kept it yet.
    EXPECT_GE(made.load(), Keys);
    EXPECT_LE(made.load(), Keys * Threads);
}

}  // namespace
}  // namespace Kiv::Gpu
