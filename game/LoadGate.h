#pragma once

class Actor;

// Test runs only: a whole number N from 1 in KIV_HOLD_LOAD_AT_ACTOR holds every level load that runs on the
// loading thread at the tag step of its Nth actor until the game closes, so that a test closes the window
// while a load is part-way, at a step it chooses, on any machine. The load logs "Loading level held at actor
// N until the game closes" when it gets there. The first level, which loads on the main thread during
// start-up, is never held: nothing could close the game meanwhile.
class LoadGate
{
public:
    static constexpr const char* Variable = "KIV_HOLD_LOAD_AT_ACTOR";

    // Reads the variable; when it is set, puts the gate in front of the tag rules installed now. A value that
    // is not a whole number from 1 throws std::invalid_argument (start-up ends with the exception report).
    // `cancel` is the flag the game's close sets (Kiv::IsLoadCancelled); it must outlive every load.
    static void InstallFromEnvironment(const bool* cancel);

private:
    static void OnActor(Actor& actor);
};
