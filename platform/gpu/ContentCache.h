#pragma once
// A table of values made from byte strings (a compiled shader container, say), looked up by the bytes
// themselves: the same bytes give the value made the first time, without making it again. Materials share a
// handful of shaders, and translating or reflecting a container costs milliseconds each time.
//
// Safe to use from several threads. A value is made outside the lock, so two threads that bring new bytes at
// once may both make it; the first one kept stays.
//
// Values are kept until their keys come to the budget's bytes; past it new values are made and returned but
// not kept, so a stream of distinct bytes (a fuzzer's, or damaged files) cannot grow the table without end.
// The values are of the order of their keys' size (a translation of a container, its reflection).
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Kiv::Gpu
{

template <typename Value>
class ContentCache
{
public:
    // The built-in shaders' containers come to about a megabyte and a half.
    static constexpr std::size_t DefaultBudget = 16u << 20;

    explicit ContentCache(std::size_t budgetBytes = DefaultBudget) : budget(budgetBytes) {}

    // The value kept for these bytes, else what `make` returns (a std::optional<Value>). An empty result is
    // not kept: bytes that failed are tried again next time.
    template <typename Make>
    std::optional<Value> Get(const void* bytes, std::size_t size, Make&& make)
    {
        std::string key(static_cast<const char*>(bytes), size);
        {
            const std::lock_guard lock(mutex);
            if (const auto found = values.find(key); found != values.end())
            {
                return found->second;
            }
        }
        std::optional<Value> made = make();
        if (made.has_value())
        {
            const std::lock_guard lock(mutex);
            const std::size_t size = key.size();
            if (keptBytes + size <= budget && values.try_emplace(std::move(key), *made).second)
            {
                keptBytes += size;
            }
        }
        return made;
    }

    std::size_t Size() const
    {
        const std::lock_guard lock(mutex);
        return values.size();
    }

    // The bytes of the keys kept.
    std::size_t KeptBytes() const
    {
        const std::lock_guard lock(mutex);
        return keptBytes;
    }

private:
    mutable std::mutex mutex;
    std::unordered_map<std::string, Value> values;
    std::size_t budget;
    std::size_t keptBytes = 0;
};

}  // namespace Kiv::Gpu
