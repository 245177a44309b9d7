/*
 * Registers each tag name once for its index, then answers whether an actor carries the tag by
 * testing a single bit.
 */
#include "game/gameplay/ai/AITags.h"

#include "engine/world/Actor.h"
#include "engine/world/TagRegistry.h"

AITag::AITag(const std::string& name) : name(name), index(Kiv::TagRegistry::Get().Register(name)) {}

bool AITag::On(const Actor& actor) const
{
    // Index 70 means bit 6 of word 1; an actor with too few words lacks the tag.
    const std::size_t word = index / 64;
    return word < actor.tagWords.size() && ((actor.tagWords[word] >> (index % 64)) & 1u) != 0;
}

const AITags& AITags::Get()
{
    static const AITags tags;
    return tags;
}
