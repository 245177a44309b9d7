/*
 * Implements an actor as a list of components plus a set of tags. Updates and collision events are
 * passed on to the components in list order. Tags are held twice, as names and as bits numbered by
 * the shared TagRegistry, and the methods that change tags must keep both in step. A small cache
 * remembers component lookups by type, including failed ones, and has to be corrected whenever the
 * component list changes.
 */
#include "engine/world/Actor.h"

#include <algorithm>
#include <atomic>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagRegistry.h"

namespace
{
// Atomic, so actors created on different threads still get different ids; the first id is 0.
std::atomic<std::int32_t> nextActorId{0};

// A never-registered tag in no word.
bool BitSet(const std::vector<std::uint64_t>& words, std::uint32_t index)
{
    if (index == Kiv::TagRegistry::NotFound || index / 64 >= words.size())
    {
        return false;
    }
    // Each word holds 64 tags: tag 70 is bit 6 of word 1.
    return (words[index / 64] >> (index % 64)) & 1u;
}
}  // namespace

Actor::Actor() : id(nextActorId.fetch_add(1)) {}

Actor::~Actor()
{
    // Reset one by one because std::vector does not promise the order in which it destroys its
    // elements.
    for (auto& component : components)
    {
        component.reset();  // in list order
    }
}

void Actor::CulledUpdate(float deltaSeconds)
{
    if (!IsActive())
    {
        return;
    }
    // By index, re-reading the size: a component may replace another during its update (a pod swaps in
    // its broken model), which moves the list.
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        // A slot in the list may be empty, so each one is tested before use.
        if (Component* component = components[i].get())
        {
            component->CulledUpdate(deltaSeconds);
        }
    }
}

void Actor::Update(float deltaSeconds)
{
    if (!IsActive())
    {
        return;
    }
    // By index, re-reading the size: a component may replace another during its update (a pod swaps in
    // its broken model), which moves the list.
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (Component* component = components[i].get())
        {
            component->Update(deltaSeconds);
        }
    }
}

// Unlike the updates, the collision events do not test IsActive, so components of an inactive
// actor receive them too.
void Actor::OnCollisionStay(const CollisionInfo& info)
{
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (components[i])
        {
            components[i]->OnCollisionStay(info);
        }
    }
}

void Actor::OnCollisionEnter(const CollisionInfo& info)
{
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (components[i])
        {
            components[i]->OnCollisionEnter(info);
        }
    }
}

void Actor::OnCollisionExit(const CollisionInfo& info)
{
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (components[i])
        {
            components[i]->OnCollisionExit(info);
        }
    }
}

bool Actor::HasTag(const std::string& name) const
{
    // Looks the name up without registering it, so asking about an unknown tag does not use up a
    // number.
    return BitSet(tagWords, Kiv::TagRegistry::Get().Find(name));
}

bool Actor::HasTagNumber(std::uint32_t number) const
{
    return BitSet(tagWords, number);
}

void Actor::AddTag(const std::string& name)
{
    // Keeps each name once in the list, even when the same tag is added again.
    if (std::find(tagNames.begin(), tagNames.end(), name) == tagNames.end())
    {
        tagNames.push_back(name);
    }
    const std::uint32_t index = Kiv::TagRegistry::Get().Register(name);
    // Tag 130 belongs to word 2, so three words are needed; new words start at zero, meaning no
    // tags.
    if (tagWords.size() < index / 64 + 1)
    {
        tagWords.resize(index / 64 + 1, 0);
    }
    // The one must be 64 bits wide, since shifting a plain int by 32 or more is undefined.
    tagWords[index / 64] |= std::uint64_t{1} << (index % 64);
}

void Actor::RemoveTag(const std::string& name)
{
    const std::uint32_t index = Kiv::TagRegistry::Get().Find(name);
    // Also covers names that were never registered, so the word access that follows is always in
    // range.
    if (!BitSet(tagWords, index))
    {
        return;
    }
    tagWords[index / 64] &= ~(std::uint64_t{1} << (index % 64));
    if (const auto it = std::find(tagNames.begin(), tagNames.end(), name); it != tagNames.end())
    {
        tagNames.erase(it);
    }
}

void Actor::SetTags(std::vector<std::string>&& names)
{
    tagNames = std::move(names);
    // The bits are rebuilt from nothing, so tags missing from the new list are dropped. A name
    // given twice simply sets the same bit again.
    tagWords.clear();
    Kiv::TagRegistry& registry = Kiv::TagRegistry::Get();
    for (const std::string& name : tagNames)
    {
        const std::uint32_t index = registry.Register(name);
        if (tagWords.size() < index / 64 + 1)
        {
            tagWords.resize(index / 64 + 1, 0);
        }
        tagWords[index / 64] |= std::uint64_t{1} << (index % 64);
    }
    // Without a current scene the actor keeps its tags and joins no list.
    auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    if (provider == nullptr || provider->scene == nullptr)
    {
        return;
    }
    for (const std::string& name : tagNames)
    {
        provider->scene->AddActorToTag(name, this);
    }
}

// Has three outcomes: null means the type has no entry yet, an entry with a null component is a
// remembered miss, and any other entry is a hit. The returned pointer is valid only until the
// cache changes.
const Actor::CacheEntry* Actor::Cached(const std::type_info& type) const
{
    for (const CacheEntry& entry : componentCache)
    {
        // Compares the type_info objects and not their addresses, because one type is not
        // guaranteed a single type_info object.
        if (*entry.type == type)
        {
            return &entry;
        }
    }
    return nullptr;
}

// The list takes ownership of the component, so the caller must not delete it.
void Actor::Append(Component* component, const std::type_info& type)
{
    components.emplace_back(component);
    // The new component may be what a remembered miss looked for.
    std::erase_if(componentCache, [](const CacheEntry& entry) { return entry.component == nullptr; });
    // An existing entry wins, so with two components of one type the cache keeps pointing to the
    // earlier one.
    if (Cached(type) == nullptr)
    {
        componentCache.push_back({&type, component});
    }
}

// Clears only the cache and leaves the component list alone. A component being removed must be
// forgotten, or later lookups would return a dangling pointer.
void Actor::Forget(const Component* component)
{
    std::erase_if(componentCache,
                  [component](const CacheEntry& entry) { return entry.component == component; });
}
