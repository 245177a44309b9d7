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

// A stream of distinct bytes (damaged or fuzzed containers) does not grow the table past its budget: what
// is kept stays found, what comes after the budget is made every time and handed out all the same.
TEST(ContentCache, KeepsValuesOnlyUpToItsBudget)
{
    struct Case
    {
        const char* name;
        std::size_t budget;
        std::size_t keySize;
        std::size_t keys;
    };
    const Case cases[] = {
        {"small budget", 1000, 100, 50},
        // The budget the device and the reflection table run with, under 48 MB of distinct containers.
        {"default budget", ContentCache<std::string>::DefaultBudget, 64u << 10, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContentCache<std::string> cache(c.budget);
        int made = 0;
        std::string key(c.keySize, 'k');
        const auto valueOf = [](std::size_t i) { return "value " + std::to_string(i); };
        for (std::size_t i = 0; i < c.keys; ++i)
        {
            std::memcpy(key.data(), &i, sizeof(i));
            const auto value = cache.Get(key.data(), key.size(),
                                         [&]() -> std::optional<std::string>
                                         {
                                             ++made;
                                             return valueOf(i);
                                         });
            EXPECT_EQ(value, valueOf(i));
            EXPECT_LE(cache.KeptBytes(), c.budget);
        }
        const std::size_t kept = c.budget / c.keySize;
        EXPECT_EQ(cache.Size(), kept);
        EXPECT_EQ(cache.KeptBytes(), kept * c.keySize);
        // The first keys are still found; a key past the budget is made again.
        made = 0;
        for (const std::size_t i : {std::size_t{0}, kept - 1, kept, c.keys - 1})
        {
            std::memcpy(key.data(), &i, sizeof(i));
            EXPECT_EQ(cache.Get(key.data(), key.size(),
                                [&]() -> std::optional<std::string>
                                {
                                    ++made;
                                    return valueOf(i);
                                }),
                      valueOf(i));
        }
        EXPECT_EQ(made, 2);
    }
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
