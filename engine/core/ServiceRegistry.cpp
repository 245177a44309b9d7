#include "engine/core/ServiceRegistry.h"

namespace Kiv
{
std::unordered_map<std::type_index, ServiceRegistry::Entry>& ServiceRegistry::Services()
{
    // Created before main by the static below, destroyed after every static created later.
    static std::unordered_map<std::type_index, Entry> services;
    return services;
}

std::vector<std::type_index>& ServiceRegistry::Order()
{
    static std::vector<std::type_index> order;
    return order;
}

void ServiceRegistry::Clear()
{
    Order().clear();
    auto& services = Services();
    // Destroy outside the map so a service destructor that looks up the registry sees a consistent map.
    auto old = std::move(services);
    services.clear();
    old.clear();
}

namespace
{
// Forces the registry's creation during static initialisation so it outlives the statics created later.
[[maybe_unused]] const bool registryCreatedEarly = (ServiceRegistry::Has<void>(), true);
}  // namespace
}  // namespace Kiv
