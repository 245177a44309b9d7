/*
 * Tests how animator parameters, transition conditions and a StateMachine work together when the
 * next state is chosen. Conditions read AnimatorParameters and may clear a trigger there;
 * EvaluateTransitions runs the conditions of one transition after another and returns a state
 * together with the transition that fired. Because testing has this side effect, the tables check
 * the parameters left behind as well as the result. The helpers at the top build machines in
 * memory, so no files are read.
 */
#include "engine/assets/animation/StateMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/assets/animation/AnimatorParameters.h"

namespace
{
using Kiv::SMState;
using Kiv::SMTransition;
using Kiv::StateMachine;

// NaN compares false with every number, itself included, so it shows which way round a comparison
// is written.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The type of the literal passed as value picks the variant alternative: 0 is stored as an
// integer, 0.0f as a float and false as a bool. The table uses this to build conditions whose
// value does not match their kind.
TransitionCondition Condition(std::int32_t kind, std::string name,
                              std::variant<bool, std::int32_t, float> value = false, std::int32_t op = 0)
{
    return TransitionCondition{kind, std::move(name), value, op};
}

TransitionCondition TriggerOn(std::string name)
{
    return Condition(0, std::move(name));
}

// The caller owns the result and hands it on to a state's list or to AnyStateTransitions. Both
// arguments are taken by value and moved in.
std::unique_ptr<SMTransition> Transition(std::string destination, std::vector<TransitionCondition> conditions)
{
    auto transition = std::make_unique<SMTransition>();
    transition->DestinationName = std::move(destination);
    transition->Conditions = std::move(conditions);
    return transition;
}

// Returns a plain pointer to a state that the machine owns. It stays valid while more states are
// added, because the vector moves its unique_ptrs and not the states, but it must not outlive the
// machine. States count as entered by default, since nothing is tested from a state that is not.
SMState* AddState(StateMachine& machine, const std::string& name, bool entered = true)
{
    machine.States.push_back(std::make_unique<Kiv::SMState_Animation>());
    SMState* state = machine.States.back().get();
    state->SetName(name);
    state->IsEntered = entered;
    return state;
}

// The entry's value as text ("-" when missing), so a table can state what a test left behind.
std::string Show(const AnimatorParameters& parameters, const std::string& name)
{
    const AnimatorValue* value = parameters.Find(name);
    if (value == nullptr)
    {
        return "-";
    }
    if (const bool* b = std::get_if<bool>(value))
    {
        return *b ? "true" : "false";
    }
    if (const std::int32_t* i = std::get_if<std::int32_t>(value))
    {
        // The suffix keeps the kinds apart: an integer 3 shows as "3i", while a float 2 shows as
        // "2.000000f" because std::to_string writes six decimals.
        return std::to_string(*i) + "i";
    }
    return std::to_string(std::get<float>(*value)) + "f";
}

TEST(AnimatorParametersTest, TypedReadsAndSetters)
{
    AnimatorParameters parameters;
    parameters.SetBool("B", true);
    parameters.SetInt("I", 3);
    parameters.SetFloat("F", 0.5f);
    EXPECT_TRUE(parameters.Has("B"));
    EXPECT_FALSE(parameters.Has("b"));
    EXPECT_TRUE(parameters.GetBool("B"));
    EXPECT_EQ(parameters.GetInt("I"), 3);
    EXPECT_EQ(parameters.GetFloat("F"), 0.5f);
    parameters.GetInt("I") = 7;  // the reads hand out the stored value
    EXPECT_EQ(parameters.GetInt("I"), 7);

    // Checks the message as well as the fact that something was thrown, so the wording of these
    // errors is part of the contract. text is a std::string, which makes the comparison go by
    // characters rather than by pointer.
    const auto expectError = [&](auto read, const std::string& text)
    {
        try
        {
            read();
            ADD_FAILURE() << "no error for " << text;
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(error.what(), text);
        }
    };
    expectError([&] { parameters.GetBool("Missing"); }, "invalid unordered_map<K, T> key");
    expectError([&] { parameters.GetInt("B"); }, "bad variant access");
    expectError([&] { parameters.GetFloat("I"); }, "bad variant access");
    // The exception type matters too: a handler for std::bad_variant_access must be able to catch
    // a read of the wrong kind.
    EXPECT_THROW(parameters.GetBool("F"), std::bad_variant_access);

    // SetExistingBool adds nothing, but turns an entry of any kind into a bool.
    parameters.SetExistingBool("Missing", true);
    EXPECT_FALSE(parameters.Has("Missing"));
    parameters.SetExistingBool("I", true);
    EXPECT_EQ(Show(parameters, "I"), "true");
    // The setters replace both value and kind.
    parameters.SetFloat("B", 2.0f);
    EXPECT_EQ(Show(parameters, "B"), "2.000000f");
    EXPECT_EQ(parameters.Size(), 3u);
}

// Conditions run in list order and stop at the first that fails, and a trigger is cleared as soon
// as its own turn succeeds. With trigger A first and "B is true" second, A is cleared, B fails and
// the result is false with the trigger gone. In the other order A survives.
TEST(TransitionConditionTest, ConditionTable)
{
    struct Case
    {
        const char* what;
        // The parameter is the left operand. Operators 0 to 5 are equal, not equal, less, less or
        // equal, greater, greater or equal, so with I = 3 the row {4, op 2} asks 3 < 4 and holds.
        // The values 7 and -1 name no comparison and hold for an entry of the right kind. The NaN
        // rows hold for all but equal, as they do when a condition is refused only if the opposite
        // comparison is true.
        std::vector<TransitionCondition> conditions;
        bool holds;
        std::string triggerAfter;  // the value of "A" afterwards
    };
    // Parameters for every case: trigger A set, B false, I = 3, F = 0.5, N = NaN.
    const Case cases[] = {
        {"no condition", {}, true, "true"},
        {"set trigger is consumed", {TriggerOn("A")}, true, "false"},
        {"missing trigger", {TriggerOn("Missing")}, false, "true"},
        {"a failing condition before the trigger keeps it",
         {Condition(1, "B", true), TriggerOn("A")},
         false,
         "true"},
        {"a failing condition after the trigger does not",
         {TriggerOn("A"), Condition(1, "B", true)},
         false,
         "false"},
        {"bool equal", {Condition(1, "B", false)}, true, "true"},
        {"bool differs", {Condition(1, "B", true)}, false, "true"},
        {"bool condition holding an int value", {Condition(1, "B", 0)}, false, "true"},
        {"int equal", {Condition(2, "I", 3, 0)}, true, "true"},
        {"int not equal", {Condition(2, "I", 3, 1)}, false, "true"},
        {"int less", {Condition(2, "I", 4, 2)}, true, "true"},
        {"int less or equal", {Condition(2, "I", 2, 3)}, false, "true"},
        {"int greater", {Condition(2, "I", 2, 4)}, true, "true"},
        {"int greater or equal", {Condition(2, "I", 4, 5)}, false, "true"},
        {"int operator out of range", {Condition(2, "I", 100, 7)}, true, "true"},
        {"int negative operator", {Condition(2, "I", 100, -1)}, true, "true"},
        {"int condition on a missing entry", {Condition(2, "Missing", 3, 7)}, false, "true"},
        {"int condition holding a float value", {Condition(2, "I", 3.0f, 0)}, false, "true"},
        {"float less", {Condition(3, "F", 0.75f, 2)}, true, "true"},
        {"float greater or equal", {Condition(3, "F", 0.75f, 5)}, false, "true"},
        {"float equal", {Condition(3, "F", 0.5f, 0)}, true, "true"},
        {"NaN with equal", {Condition(3, "N", 0.5f, 0)}, false, "true"},
        {"NaN with not equal", {Condition(3, "N", 0.5f, 1)}, true, "true"},
        {"NaN with less", {Condition(3, "N", 0.5f, 2)}, true, "true"},
        {"NaN with less or equal", {Condition(3, "N", 0.5f, 3)}, true, "true"},
        {"NaN with greater", {Condition(3, "N", 0.5f, 4)}, true, "true"},
        {"NaN as the value", {Condition(3, "F", NaN, 5)}, true, "true"},
        {"kind 4 never holds", {Condition(4, "I")}, false, "true"},
        {"kind 9 always holds", {Condition(9, "Missing")}, true, "true"},
        {"negative kind always holds", {Condition(-1, "Missing")}, true, "true"},
        // A parameter of another kind than the condition tests fails that condition, without throwing.
        {"trigger on an int entry", {TriggerOn("I")}, false, "true"},
        {"bool on a float entry", {Condition(1, "F", false)}, false, "true"},
        {"int on a bool entry", {Condition(2, "B", 0, 0)}, false, "true"},
        {"float on an int entry", {Condition(3, "I", 3.0f, 0)}, false, "true"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, because a row that consumes trigger A would change the outcome
        // of the next.
        AnimatorParameters parameters;
        // A trigger has no kind of its own: it is a bool entry that is set to true and goes back
        // to false when consumed.
        parameters.SetBool("A", true);
        parameters.SetBool("B", false);
        parameters.SetInt("I", 3);
        parameters.SetFloat("F", 0.5f);
        parameters.SetFloat("N", NaN);
        SMTransition transition;
        transition.Conditions = c.conditions;
        bool holds = false;
        // The assignment is inside the macro so that the result is still available to the check
        // below.
        ASSERT_NO_THROW(holds = transition.ConditionsHold(parameters)) << c.what;
        EXPECT_EQ(holds, c.holds) << c.what;
        EXPECT_EQ(Show(parameters, "A"), c.triggerAfter) << c.what;
        EXPECT_EQ(Show(parameters, "I"), "3i") << c.what;  // wrong-kind reads change nothing
    }
}

// The any-state list is walked before the state's own, and the first transition that holds and has
// a usable destination wins. Conditions run before the destination is looked at, so a transition
// that is passed over has already consumed its triggers. When nothing fires, the current state
// comes back with a null transition.
TEST(StateMachineTest, TransitionChoiceTable)
{
    // Idle, Run, Jump (twice: the first of a name wins) and a state never entered.
    struct Case
    {
        const char* what;
        std::function<void(StateMachine&, SMState* idle)> build;
        const char* expectedState;       // name of the returned state
        std::ptrdiff_t expectedIndex;    // which transition of the list fired, -1 for none
        bool fromAnyState;               // the list that index refers to
        // Index 0 is trigger A and index 1 is trigger C; both start out true, so "false" means
        // consumed.
        std::vector<std::string> after;  // values of triggers A and C afterwards
    };
    const Case cases[] = {
        {"own transition with a set trigger",
         [](StateMachine&, SMState* idle) { idle->AddTransition(Transition("Run", {TriggerOn("A")})); },
         "Run",
         0,
         false,
         {"false", "true"}},
        {"nothing holds",
         [](StateMachine&, SMState* idle) { idle->AddTransition(Transition("Run", {TriggerOn("Missing")})); },
         "Idle",
         -1,
         false,
         {"true", "true"}},
        {"an any-state transition to the current state is passed over after consuming its trigger",
         [](StateMachine& m, SMState*)
         {
             // A is consumed here although the transition leads to the current state and is passed
             // over. The walk goes on to the next entry, which consumes C and fires, hence index 1
             // and both triggers false.
             m.AnyStateTransitions.push_back(Transition("Idle", {TriggerOn("A")}));
             m.AnyStateTransitions.push_back(Transition("Run", {TriggerOn("C")}));
         },
         "Run",
         1,
         true,
         {"false", "false"}},
        {"a destination naming no state is passed over after its conditions ran",
         [](StateMachine&, SMState* idle)
         {
             idle->AddTransition(Transition("Nowhere", {TriggerOn("A")}));
             idle->AddTransition(Transition("Run", {TriggerOn("C")}));
         },
         "Run",
         1,
         false,
         {"false", "false"}},
        {"the first transition consumes a trigger the second also needs",
         [](StateMachine&, SMState* idle)
         {
             // A is cleared before "B is true" fails, so the Jump transition finds it already
             // false. Neither fires, and the machine stays in Idle with A lost.
             idle->AddTransition(Transition("Run", {TriggerOn("A"), Condition(1, "B", true)}));
             idle->AddTransition(Transition("Jump", {TriggerOn("A")}));
         },
         "Idle",
         -1,
         false,
         {"false", "true"}},
        {"any-state wins over the state's own",
         [](StateMachine& m, SMState* idle)
         {
             // Both transitions hold. The own one is added first and still loses, so the kind of
             // list decides and not the order in which they were added.
             idle->AddTransition(Transition("Run", {Condition(1, "B", false)}));
             m.AnyStateTransitions.push_back(Transition("Jump", {Condition(1, "B", false)}));
         },
         "Jump",
         0,
         true,
         {"true", "true"}},
        {"the walk stops at the first that fires",
         [](StateMachine&, SMState* idle)
         {
             idle->AddTransition(Transition("Run", {TriggerOn("A")}));
             // C is still true afterwards, which shows that these conditions were never run.
             idle->AddTransition(Transition("Jump", {TriggerOn("C")}));
         },
         "Run",
         0,
         false,
         {"false", "true"}},
        {"a state's own transition may lead to itself",
         [](StateMachine&, SMState* idle) { idle->AddTransition(Transition("Idle", {TriggerOn("A")})); },
         "Idle",
         0,
         false,
         {"false", "true"}},
        {"two states of one name: the first is returned",
         [](StateMachine&, SMState* idle) { idle->AddTransition(Transition("Jump", {TriggerOn("A")})); },
         "Jump",
         0,
         false,
         {"false", "true"}},
    };
    for (const Case& c : cases)
    {
        StateMachine machine;
        SMState* idle = AddState(machine, "Idle");
        AddState(machine, "Run");
        SMState* firstJump = AddState(machine, "Jump");
        // A second state named Jump. A name check cannot tell the two apart, so the pointer to the
        // first is kept for comparison.
        AddState(machine, "Jump");
        c.build(machine, idle);
        AnimatorParameters parameters;
        parameters.SetBool("A", true);
        parameters.SetBool("C", true);
        parameters.SetBool("B", false);

        const auto [state, transition] = machine.EvaluateTransitions(idle, parameters);
        ASSERT_NE(state, nullptr) << c.what;
        EXPECT_EQ(state->GetName(), c.expectedState) << c.what;
        if (std::string(c.expectedState) == "Jump")
        {
            EXPECT_EQ(state, firstJump) << c.what;
        }
        if (c.expectedIndex < 0)
        {
            EXPECT_EQ(transition, nullptr) << c.what;
            EXPECT_EQ(state, idle) << c.what;
        }
        else
        {
            // A reference is needed here, as a vector of unique_ptr cannot be copied. The index is
            // checked against the size before it is used.
            const auto& list = c.fromAnyState ? machine.AnyStateTransitions : idle->Transitions;
            ASSERT_LT(static_cast<std::size_t>(c.expectedIndex), list.size()) << c.what;
            EXPECT_EQ(transition, list[static_cast<std::size_t>(c.expectedIndex)].get()) << c.what;
        }
        EXPECT_EQ(Show(parameters, "A"), c.after[0]) << c.what;
        EXPECT_EQ(Show(parameters, "C"), c.after[1]) << c.what;
    }
}

TEST(StateMachineTest, NothingIsTestedBeforeTheStateIsEntered)
{
    StateMachine machine;
    SMState* idle = AddState(machine, "Idle", false);
    AddState(machine, "Run");
    idle->AddTransition(Transition("Run", {TriggerOn("A")}));
    // Both lists want trigger A, so if either were tested too early, A would show it.
    machine.AnyStateTransitions.push_back(Transition("Run", {TriggerOn("A")}));
    AnimatorParameters parameters;
    parameters.SetBool("A", true);

    // Not const, because the same two variables are assigned again after the state has been
    // entered.
    auto [state, transition] = machine.EvaluateTransitions(idle, parameters);
    EXPECT_EQ(state, idle);
    EXPECT_EQ(transition, nullptr);
    EXPECT_TRUE(parameters.GetBool("A"));

    idle->Enter(nullptr, &parameters);
    EXPECT_TRUE(idle->IsEntered);
    std::tie(state, transition) = machine.EvaluateTransitions(idle, parameters);
    // The own transition would hold as well, but the any-state one is tried first and takes the
    // trigger.
    EXPECT_EQ(transition, machine.AnyStateTransitions[0].get());
    EXPECT_FALSE(parameters.GetBool("A"));
}

TEST(StateMachineTest, OnlyTheExactNameNoneMarksAStateThatPlaysNothing)
{
    const std::pair<const char*, bool> cases[] = {
        {"NONE", true}, {"None", false}, {"NONE ", false}, {"", false}};
    for (const auto& [name, none] : cases)
    {
        // A new state for each name, since a flag once set by "NONE" survives a later rename.
        SMState state(0);
        state.SetName(name);
        EXPECT_EQ(state.IsNone, none) << '"' << name << '"';
        EXPECT_EQ(state.GetName(), name);
    }
    SMState renamed(1);
    renamed.SetName("NONE");
    renamed.SetName("Idle");
    EXPECT_TRUE(renamed.IsNone);  // naming fixes the flag once
    // The animation state sets its kind itself, matching the kind 1 that a machine of kind 1
    // expects of its states.
    EXPECT_EQ(Kiv::SMState_Animation().TypeID, 1);
}
}  // namespace
