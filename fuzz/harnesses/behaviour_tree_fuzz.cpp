// The enemies' behaviour-tree files, loaded as the level spawner loads them (through the enemy's brain, which
// keeps a bad file from ending the program), then ticked: whatever the file, the result must be a tree
// that ticks and releases cleanly.
// Seeds: BehaviourTree/*.json
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/world/Actor.h"
#include "fuzz/FuzzSupport.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseScratchAssetRoot();
    // The loader reports skipped elements on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
    {
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kiv::Fuzz::WriteScratchFile("BehaviourTree/AttackingEnemy.json", data, size);
    Actor enemy;
    auto* brain = enemy.AddComponent<AIBehaviourCore>();
    brain->LoadBehaviourTree(1);
    for (int i = 0; i < 3; ++i)
    {
        brain->Update(1.0f / 60.0f);
    }
    return 0;
}
