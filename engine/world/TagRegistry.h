#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kiv
{
// Maps tag names to bit numbers, given out in order of first registration from 0, without limit.
class TagRegistry
{
public:
    static constexpr std::uint32_t NotFound = 0xFFFFFFFFu;

    // The one process-wide registry that actors use; created on first use, destroyed at exit.
    static TagRegistry& Get();

    std::uint32_t Register(const std::string& name);
    std::uint32_t Find(const std::string& name) const;

    const std::vector<std::string>& GetNames() const { return names; }

private:
    std::unordered_map<std::string, std::uint32_t> indices;
    std::vector<std::string> names;
};
}  // namespace Kiv
