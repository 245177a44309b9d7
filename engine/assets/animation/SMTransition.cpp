/*
 * Decides whether a transition may fire. ConditionsHold passes its conditions one at a time to
 * ConditionHolds, which picks the test by the condition's kind and looks the parameter up by name.
 * The lookups go through Find, so a missing parameter makes a test fail instead of throwing.
 * Testing is not free of effects: a trigger that holds is cleared in the actor's parameters.
 */
#include "engine/assets/animation/SMTransition.h"

#include <variant>

#include "engine/assets/animation/AnimatorParameters.h"

namespace Kiv
{
namespace
{
// The parameter is the left side: parameter 3, value 5 and operator 2 (Less) give !(3 >= 5), which
// holds.
template <typename T>
bool Compare(T parameter, T value, std::int32_t op)
{
    // Each operator other than "equal" fails only when its opposite comparison is true, so a NaN on
    // either side makes operators 1 to 5 hold.
    switch (static_cast<CompareOperator>(op))
    {
        case CompareOperator::Equal:
            return parameter == value;
        case CompareOperator::NotEqual:
            return !(parameter == value);
        case CompareOperator::Less:
            return !(parameter >= value);
        case CompareOperator::LessOrEqual:
            return !(parameter > value);
        case CompareOperator::Greater:
            return !(parameter <= value);
        case CompareOperator::GreaterOrEqual:
            return !(parameter < value);
    }
    return true;
}

// The condition's value and the parameter's must both be of kind T.
template <typename T>
bool CompareTyped(const TransitionCondition& condition, const AnimatorValue* entry)
{
    // Kinds must match exactly, with no conversion: a parameter stored as int 1 fails a float
    // condition of 1.0.
    const T* value = std::get_if<T>(&condition.Value);
    const T* parameter = entry != nullptr ? std::get_if<T>(entry) : nullptr;
    return value != nullptr && parameter != nullptr && Compare(*parameter, *value, condition.Operator);
}

bool ConditionHolds(const TransitionCondition& condition, AnimatorParameters& parameters)
{
    switch (static_cast<ConditionKind>(condition.TypeID))
    {
        case ConditionKind::Trigger:
        {
            // std::get_if returns null for a null pointer, so a missing name and an entry that is
            // no bool both end in the same failure.
            bool* trigger = std::get_if<bool>(parameters.Find(condition.Name));
            if (trigger == nullptr || !*trigger)
            {
                return false;
            }
            *trigger = false;
            return true;
        }
        case ConditionKind::Bool:
        {
            const AnimatorValue* entry = parameters.Find(condition.Name);
            // Operator plays no part for bools; a condition value of false holds while the
            // parameter is false.
            const bool* value = std::get_if<bool>(&condition.Value);
            const bool* parameter = entry != nullptr ? std::get_if<bool>(entry) : nullptr;
            return value != nullptr && parameter != nullptr && *parameter == *value;
        }
        case ConditionKind::Int:
            return CompareTyped<std::int32_t>(condition, parameters.Find(condition.Name));
        case ConditionKind::Float:
            return CompareTyped<float>(condition, parameters.Find(condition.Name));
        case ConditionKind::Never:
            return false;
    }
    return true;
}
}  // namespace

bool SMTransition::ConditionsHold(AnimatorParameters& parameters) const
{
    for (const TransitionCondition& condition : Conditions)
    {
        // Order matters for triggers: one listed after a failing int test stays set, one listed
        // before it is already spent.
        if (!ConditionHolds(condition, parameters))
        {
            return false;
        }
    }
    return true;
}

SMTransition_Animation::SMTransition_Animation(const SMTransition& parsed) : SMTransition(parsed)
{
    TypeID = 1;
}
}  // namespace Kiv
