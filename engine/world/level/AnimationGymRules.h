#pragma once
#include <string>
#include <vector>

class Actor;

// The animation-test level's rules for a skeletal mesh tagged "animation_gym": four groups of tags (player,
// attacking enemy, fleeing enemy, crewmate); in each group the first tag the actor carries names one
// animator file under "Animations/AnimatorJSONs/AnimationGym", loaded states only. Files in group order.
struct AnimationGymChoice
{
    std::vector<std::string> animatorFiles;
    bool rises = false;  // "player_glide": the actor is lifted by 100 so the glide shows off the ground
};

AnimationGymChoice ChooseAnimationGymAnimators(const Actor& actor);
