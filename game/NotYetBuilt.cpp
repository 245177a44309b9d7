#include "game/NotYetBuilt.h"

#include <atomic>
#include <utility>

namespace GameNotYetBuilt
{
namespace
{
std::atomic<GameplayCallRecorder> gameplayRecorder{nullptr};
}  // namespace

void SetGameplayCallRecorder(GameplayCallRecorder recorder)
{
    gameplayRecorder.store(recorder);
}

void Call(std::string what, Component* target, Actor* actor, std::vector<float> values)
{
    if (const GameplayCallRecorder recorder = gameplayRecorder.load())
    {
        recorder(GameplayCall{std::move(what), target, actor, std::move(values)});
    }
}
}  // namespace GameNotYetBuilt
