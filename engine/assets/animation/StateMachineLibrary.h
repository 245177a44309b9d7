#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <rapidjson/document.h>

#include "engine/assets/animation/StateMachine.h"
#include "engine/core/Fnv1a.h"

namespace Kiv
{
// Builds state machines from their JSON files and keeps each one under its "Name" for the rest of the run:
// the first successful load of a name, by either loader, decides the machine every later load of that name
// gets. Used only by the thread that builds a level; no lock.
class StateMachineLibrary
{
public:
    // Reads the file at the asset text. The caller hands in a new, empty machine (one is made when the
    // pointer is null). True when `machine` now holds the machine to use: that machine, filled and cached,
    // or the one cached earlier under the file's name. On false nothing is cached and `machine` may hold
    // what was read before the failure; it must not be given to a layer. `why`, when given, receives the
    // reason of a false result.
    bool Load(std::string_view path, std::shared_ptr<StateMachine>& machine, std::string* why = nullptr);
    // As Load, but only the states' names are read (no parameters, no transitions); a file without states
    // gives a machine without states.
    bool LoadStatesOnly(std::string_view path, std::shared_ptr<StateMachine>& machine,
                        std::string* why = nullptr);
    // Either load on JSON text handed over directly.
    bool LoadText(std::string_view text, std::shared_ptr<StateMachine>& machine, bool statesOnly);

    // The cached machine of that name, or null.
    std::shared_ptr<StateMachine> Find(std::string_view name) const;
    std::size_t Size() const { return machines.size(); }

private:
    bool LoadDocument(const rapidjson::Document& document, std::shared_ptr<StateMachine>& machine,
                      bool statesOnly, std::string* why);

    std::unordered_map<std::string, std::shared_ptr<StateMachine>, Fnv1aHash, std::equal_to<>> machines;
};
}  // namespace Kiv
