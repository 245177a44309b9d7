#pragma once
#include <cstdint>
#include <string>
#include <variant>

// What a condition tests. Kinds past Never (and negative ones) always hold.
enum class ConditionKind : std::int32_t
{
    Trigger = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    Never = 4,
};

// How an int or float condition compares its parameter (left) with its value (right). Other values hold.
enum class CompareOperator : std::int32_t
{
    Equal = 0,
    NotEqual = 1,
    Less = 2,
    LessOrEqual = 3,
    Greater = 4,
    GreaterOrEqual = 5,
};

// One test of a transition on a named animator parameter.
struct TransitionCondition
{
    std::int32_t TypeID = static_cast<std::int32_t>(ConditionKind::Never);
    std::string Name;
    std::variant<bool, std::int32_t, float> Value = false;
    std::int32_t Operator = static_cast<std::int32_t>(CompareOperator::Equal);
};
