#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/ActorArchetype.h"
#include "engine/world/Component.h"
#include "engine/world/Renderable.h"

struct CollisionInfo;
struct ComponentRecord;

// A game object: a transform with tags and an owned, ordered list of components that give it behaviour.
class Actor : public Renderable
{
public:
    Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;
    // Destroys every component in list order.
    virtual ~Actor();

    // When active: the culled-update slot of every component, in list order.
    virtual void CulledUpdate(float deltaSeconds);
    // When active: the update slot of every component, in list order.
    virtual void Update(float deltaSeconds);

    bool IsActive() const { return active != 0; }
    void SetActive(bool value) { active = value ? 1 : 0; }

    // Collision calls reach inactive actors too; a component added during the call is reached as well.
    void OnCollisionStay(const CollisionInfo& info);
    void OnCollisionEnter(const CollisionInfo& info);
    void OnCollisionExit(const CollisionInfo& info);

    bool HasTag(const std::string& name) const;
    // The tag by the number Kiv::TagRegistry::Find gives it (NotFound: false): a loop that tests many actors
    // for one tag looks its name up once, not once an actor.
    bool HasTagNumber(std::uint32_t number) const;
    // Sets the tag's bit and remembers the name; the scene's tag lists are not changed.
    void AddTag(const std::string& name);
    // Clears the tag's bit and forgets the name; the scene's tag lists are not changed.
    void RemoveTag(const std::string& name);
    // Replaces the tags and adds the actor to the list of each of them in the current scene.
    void SetTags(std::vector<std::string>&& names);
    const std::vector<std::string>& GetTags() const { return tagNames; }

    template <typename T>
    T* AddComponent()
    {
        T* component = CreateZeroed<T>();
        Append(component, typeid(T));
        return component;
    }

    template <typename T>
    T* AddComponent(const ComponentRecord& record)
    {
        T* component = AddComponent<T>();
        component->Init(record);
        return component;
    }

    // A component whose constructor takes more than its owner (the game's camera component).
    template <typename T, typename... Args>
    T* EmplaceComponent(Args&&... args)
    {
        T* component = CreateZeroed<T>(std::forward<Args>(args)...);
        Append(component, typeid(T));
        return component;
    }

    // The first component that is a T (a subclass counts), or null. Either answer is remembered until a
    // component is added or removed: the scene asks every actor for its mesh every frame, and most have none.
    template <typename T>
    T* GetComponent()
    {
        if (const CacheEntry* entry = Cached(typeid(T)))
        {
            return static_cast<T*>(entry->component);
        }
        const std::size_t index = FindIndex<T>();
        T* found = index == components.size() ? nullptr : static_cast<T*>(components[index].get());
        componentCache.push_back({&typeid(T), found});
        return found;
    }

    template <typename T>
    bool RemoveComponent()
    {
        std::size_t index = components.size();
        if (const CacheEntry* entry = Cached(typeid(T)))
        {
            for (std::size_t i = 0; i < components.size(); ++i)
            {
                if (components[i].get() == entry->component)
                {
                    index = i;
                    break;
                }
            }
        }
        else
        {
            index = FindIndex<T>();
        }
        if (index == components.size())
        {
            return false;
        }
        Forget(components[index].get());
        components.erase(components.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    const std::vector<std::unique_ptr<Component>>& GetComponents() const { return components; }

    bool isStatic = true;
    std::uint8_t active = 1;
    std::int32_t id;
    ActorArchetype archetype = ActorArchetype::None;
    std::vector<std::string> tagNames;
    std::vector<std::uint64_t> tagWords;
    CommonUtilities::Matrix4x4<float> transform;
    CommonUtilities::Vector3<float> scale;

private:
    // Components are built in zero-filled memory. No member may count on it: the compiler is free to drop
    // the filling as a store to an object whose life has not begun (GCC does at -O2), so every component
    // member carries its starting value in its class.
    template <typename T, typename... Args>
    T* CreateZeroed(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned component");
        void* memory = ::operator new(sizeof(T));
        std::memset(memory, 0, sizeof(T));
        try
        {
            return ::new (memory) T(this, std::forward<Args>(args)...);
        }
        catch (...)
        {
            ::operator delete(memory);
            throw;
        }
    }

    template <typename T>
    std::size_t FindIndex() const
    {
        for (std::size_t i = 0; i < components.size(); ++i)
        {
            if (dynamic_cast<T*>(components[i].get()) != nullptr)
            {
                return i;
            }
        }
        return components.size();
    }

    // What a type was last found to be: the component, or null for none. An actor holds a handful of
    // components, so a short list compared by type beats a hash of the type's name.
    struct CacheEntry
    {
        const std::type_info* type = nullptr;
        Component* component = nullptr;
    };
    const CacheEntry* Cached(const std::type_info& type) const;
    void Append(Component* component, const std::type_info& type);
    // Drops every cache entry of the component: it may be cached under its own type as well as a base's.
    void Forget(const Component* component);

    std::vector<std::unique_ptr<Component>> components;
    std::vector<CacheEntry> componentCache;
};
