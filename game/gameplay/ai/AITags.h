#pragma once
#include <cstdint>
#include <string>

class Actor;

// The tags the enemy code tests every frame, resolved to their bits once so that the frame does no
// string look-up.
struct AITag
{
    explicit AITag(const std::string& name);
    bool On(const Actor& actor) const;

    std::string name;
    std::uint32_t index;
};

struct AITags
{
    AITag player{"player"};
    AITag fleeingEnemy{"fleeingenemy"};
    AITag doubleDetection{"doubledetection"};
    AITag noPatrol{"nopatrol"};
    AITag hidingWithWaypoints{"hidingwithwaypoints"};
    AITag hidingSpot{"hidingspot"};

    // Made on first use; the enemy components touch it while they are built on the loading thread.
    static const AITags& Get();
};
