/*
 * Picks animator files for an actor by its tags. Each table lists one group's tags with a file
 * pattern, FirstPresent finds the group's first matching row, and ChooseAnimationGymAnimators runs
 * the four groups in a fixed order and collects up to four paths. Nothing is kept between calls.
 */
#include "engine/world/level/AnimationGymRules.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "engine/world/Actor.h"

namespace
{
using Row = std::pair<std::string_view, std::string_view>;  // tag, file pattern

constexpr std::string_view BaseFolder = "Animations/AnimatorJSONs/AnimationGym";

// Row order is priority: an actor tagged both "player_idle" and "player_run" gets the idle file.
// Each pattern holds one "{}" for the folder.
constexpr Row PlayerRows[] = {
    {"player_idle", "{}/Player_Idle_Animator.json"},
    {"player_run", "{}/Player_Run_Animator.json"},
    {"player_runstop", "{}/Player_RunStop_Animator.json"},
    {"player_chargestart", "{}/Player_ChargeStart_Animator.json"},
    {"player_charge01", "{}/Player_Charge01_Animator.json"},
    {"player_charge02", "{}/Player_Charge02_Animator.json"},
    {"player_chargejump", "{}/Player_ChargeJump_Animator.json"},
    {"player_chargefall", "{}/Player_ChargeFall_Animator.json"},
    {"player_chargewall", "{}/Player_ChargeWall_Animator.json"},
    {"player_glide", "{}/Player_Glide_Animator.json"},
    {"player_falling", "{}/Player_Falling_Animator.json"},
    {"player_jump", "{}/Player_Jump_Animator.json"},
    {"player_landing", "{}/Player_Landing_Animator.json"},
    {"player_takedamage", "{}/Player_TakeDamage_Animator.json"},
    {"player_attack", "{}/Player_Attack_Animator.json"},
    {"player_death", "{}/Player_Death_Animator.json"},
};
constexpr Row AttackingEnemyRows[] = {
    {"attackenemy_idle", "{}/AttackEnemy_Idle_Animator.json"},
    {"attackenemy_walk", "{}/AttackEnemy_Walk_Animator.json"},
    {"attackenemy_surprise", "{}/AttackEnemy_Surprise_Animator.json"},
    {"attackenemy_attack", "{}/AttackEnemy_Attack_Animator.json"},
    {"attackenemy_death", "{}/AttackEnemy_Death_Animator.json"},
};
constexpr Row FleeingEnemyRows[] = {
    {"fleeingenemy_idle", "{}/FleeingEnemy_Idle_Animator.json"},
    {"fleeingenemy_scaredidle", "{}/FleeingEnemy_ScaredIdle_Animator.json"},
    {"fleeingenemy_walk", "{}/FleeingEnemy_Walk_Animator.json"},
    {"fleeingenemy_surprise", "{}/FleeingEnemy_Surprise_Animator.json"},
    {"fleeingenemy_death", "{}/FleeingEnemy_Death_Animator.json"},
};
constexpr Row CrewmateRows[] = {
    {"crewmate_floating", "{}/Crewmate_Floating_Animator.json"},
    {"crewmate_wakeup", "{}/Crewmate_WakeUp_Animator.json"},
    {"crewmate_dialogueidle", "{}/Crewmate_DialogueIdle_Animator.json"},
    {"crewmate_flyaway", "{}/Crewmate_FlyAway_Animator.json"},
};

// The first row of the group whose tag the actor carries, or null.
template <std::size_t N>
const Row* FirstPresent(const Actor& actor, const Row (&rows)[N])
{
    // Rows are tried in table order and the search stops at the first hit, so the actor's own tag
    // order does not matter.
    for (const Row& row : rows)
    {
        if (actor.HasTag(std::string(row.first)))
        {
            return &row;
        }
    }
    return nullptr;
}
}  // namespace

AnimationGymChoice ChooseAnimationGymAnimators(const Actor& actor)
{
    AnimationGymChoice choice;
    // A null row means the group has no tag on this actor and adds no file.
    auto take = [&choice](const Row* row)
    {
        if (row != nullptr)
        {
            // The pattern comes from a table at run time, hence fmt::runtime.
            // "{}/Player_Glide_Animator.json" becomes
            // "Animations/AnimatorJSONs/AnimationGym/Player_Glide_Animator.json".
            choice.animatorFiles.push_back(fmt::format(fmt::runtime(row->second), BaseFolder));
            // This follows the chosen row, not the tag: an actor with both "player_run" and
            // "player_glide" gets the run file and does not rise.
            choice.rises = choice.rises || row->first == "player_glide";
        }
    };
    // The order of these calls is the order of the files in the result.
    take(FirstPresent(actor, PlayerRows));
    take(FirstPresent(actor, AttackingEnemyRows));
    take(FirstPresent(actor, FleeingEnemyRows));
    take(FirstPresent(actor, CrewmateRows));
    return choice;
}
