/*
 * Checks which animator files an actor's tags select and whether the actor rises. Each table row
 * gives a fresh actor its tags, asks ChooseAnimationGymAnimators for a choice and compares the
 * file list, order included, and the flag.
 */
#include "engine/world/level/AnimationGymRules.h"

#include <gtest/gtest.h>

#include "engine/world/Actor.h"

namespace
{
// Each tag group adds at most one file. The groups come in a fixed order of player, attack enemy,
// fleeing enemy, crewmate, as the row with four tags shows, whatever order the tags have.
TEST(AnimationGymRules, TheFirstTagOfEachGroupNamesItsFileInGroupOrder)
{
    struct Case
    {
        std::vector<std::string> tags;
        std::vector<std::string> files;
        bool rises;
    };
    const std::string base = "Animations/AnimatorJSONs/AnimationGym/";
    const Case cases[] = {
        {{"animation_gym"}, {}, false},
        {{"animation_gym", "player_run"}, {base + "Player_Run_Animator.json"}, false},
        // The glide and the wake-up: both files, player group first, and the rise.
        {{"crewmate_wakeup", "player_glide"},
         {base + "Player_Glide_Animator.json", base + "Crewmate_WakeUp_Animator.json"},
         true},
        // Within a group the table's order decides, not the actor's tag order.
        {{"player_death", "player_idle"}, {base + "Player_Idle_Animator.json"}, false},
        {{"fleeingenemy_death", "attackenemy_walk", "crewmate_flyaway", "player_attack"},
         {base + "Player_Attack_Animator.json", base + "AttackEnemy_Walk_Animator.json",
          base + "FleeingEnemy_Death_Animator.json", base + "Crewmate_FlyAway_Animator.json"},
         false},
        {{"player_chargewall", "fleeingenemy_scaredidle"},
         {base + "Player_ChargeWall_Animator.json", base + "FleeingEnemy_ScaredIdle_Animator.json"},
         false},
        {{"Player_Run", "player"}, {}, false},  // tags are exact
    };
    for (const Case& c : cases)
    {
        Actor actor;
        actor.SetTags(std::vector<std::string>(c.tags));
        const AnimationGymChoice choice = ChooseAnimationGymAnimators(actor);
        // The first tag labels a failing row, so every row needs at least one tag.
        EXPECT_EQ(choice.animatorFiles, c.files) << c.tags.front();
        EXPECT_EQ(choice.rises, c.rises) << c.tags.front();
    }
}
}  // namespace
