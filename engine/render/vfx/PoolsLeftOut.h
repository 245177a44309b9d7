#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kiv
{
// What the effect manager's bounds leave out of a pool configuration: pools not built at all (the first
// few by name) and actors cut from the pools that are built, for the log line that names the file.
class PoolsLeftOut
{
public:
    // An entry that the bounds cut: its whole pool, or `actors` of a pool that is built.
    void Add(const std::string& name, bool wholePool, std::int64_t actors);
    bool Empty() const { return pools == 0 && cutActors == 0; }
    // "those entries, 3 pools ("A", "B" and 1 more) and 20 actors of the pools built"; the entries come
    // first when malformed entries were left out too.
    std::string Describe(bool malformedEntries) const;

private:
    static constexpr std::size_t NamedPools = 3;
    // A name as long as a file allows would fill the log line.
    static constexpr std::size_t MaxNameLength = 40;

    std::vector<std::string> names;
    std::size_t pools = 0;
    std::int64_t cutActors = 0;
};
}  // namespace Kiv
