#pragma once
#include <algorithm>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Kiv
{
// One owned object per service type, keyed by the static type named at registration. Services are
// registered during start-up on the main thread and only read afterwards.
class ServiceRegistry
{
public:
    template <typename T>
    static bool Has()
    {
        return Services().contains(std::type_index(typeid(T)));
    }

    template <typename T>
    static T* Get()
    {
        auto& services = Services();
        const auto it = services.find(std::type_index(typeid(T)));
        return it == services.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Without overwrite a present service stays and the offered one is destroyed (false). With overwrite
    // the old service is destroyed and replaced.
    template <typename T>
    static bool Register(std::unique_ptr<T> service, bool overwrite = false)
    {
        auto& services = Services();
        const std::type_index key(typeid(T));
        const auto it = services.find(key);
        if (it != services.end() && !overwrite)
        {
            return false;  // `service` is destroyed on return
        }
        Entry entry(service.release(), &DeleteService<T>);
        if (it != services.end())
        {
            it->second.swap(entry);  // the old service is destroyed with `entry`
        }
        else
        {
            services.emplace(key, std::move(entry));
            Order().push_back(key);
        }
        return true;
    }

    // Destroys the service of type T, when one is registered.
    template <typename T>
    static void Remove()
    {
        auto& services = Services();
        const std::type_index key(typeid(T));
        const auto it = services.find(key);
        if (it == services.end())
        {
            return;
        }
        Entry doomed = std::move(it->second);
        services.erase(it);
        auto& order = Order();
        order.erase(std::remove(order.begin(), order.end(), key), order.end());
        doomed.reset();  // destroyed outside the map, as Clear does
    }

    // The registered types in the order they were first registered (a replacement keeps its place).
    static const std::vector<std::type_index>& RegistrationOrder() { return Order(); }

    template <typename T>
    static void DeleteService(void* object)
    {
        delete static_cast<T*>(object);
    }

    // Destroys every service (tests use this to start from an empty registry).
    static void Clear();

private:
    using Entry = std::unique_ptr<void, void (*)(void*)>;
    static std::unordered_map<std::type_index, Entry>& Services();
    static std::vector<std::type_index>& Order();
};
}  // namespace Kiv
