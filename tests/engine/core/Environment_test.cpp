#include "engine/core/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "engine/core/Engine.h"

namespace
{
class TestEnvironment final : public Kiv::Environment
{
public:
    ~TestEnvironment() override
    {
        if (levelThread.joinable())
        {
            levelThread.join();
        }
    }
    bool Init() override { return true; }
    void Update(float) override {}
    void Render(GraphicsCommandList&) override {}

    template <typename F>
    void StartLevelThread(F&& work)
    {
        levelThread = std::thread(std::forward<F>(work));
    }
    void SetRunning(bool value) { running.exchange(value); }
    // Read as the level loader reads it, while Quit may set it.
    bool LoadCancelled() { return std::atomic_ref<bool>(cancelLoading).load(); }
};

TEST(Environment, QuitWithoutLevelThreadStopsTheEngine)
{
    // In a fresh process, so the engine's quit flag starts cleared whatever ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the binary: no inherited state
    EXPECT_EXIT(
        {
            TestEnvironment environment;
            environment.SetRunning(true);
            const bool before = Kiv::Engine::GetInstance().IsQuitRequested();
            environment.Quit();
            const bool ok =
                !before && !environment.IsRunning() && Kiv::Engine::GetInstance().IsQuitRequested();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Environment, QuitJoinsTheLevelThread)
{
    TestEnvironment environment;
    std::atomic<bool> finished{false};
    environment.StartLevelThread(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
    environment.Quit();
    EXPECT_TRUE(finished.load());
}

// A load still running when the game quits stops at its next look at the flag instead of finishing a level
// that will never run: Quit returns without waiting for the rest of it. (The load's own limit only ends a
// test whose Quit never sets the flag.)
TEST(Environment, QuitStopsARunningLoadBeforeJoiningIt)
{
    TestEnvironment environment;
    EXPECT_FALSE(environment.LoadCancelled());
    std::atomic<bool> started{false};
    bool stoppedEarly = false;
    environment.StartLevelThread(
        [&]
        {
            started = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!environment.LoadCancelled() && std::chrono::steady_clock::now() < end)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            stoppedEarly = environment.LoadCancelled();
        });
    while (!started.load())
    {
        std::this_thread::yield();
    }
    environment.Quit();
    EXPECT_TRUE(stoppedEarly);
}

TEST(Environment, QuitFromTheLevelThreadThrowsResourceDeadlockAndChangesNothing)
{
    TestEnvironment environment;
    environment.SetRunning(true);
    const bool quitBefore = Kiv::Engine::GetInstance().IsQuitRequested();
    std::error_code caught;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    environment.StartLevelThread(
        [&]
        {
            // The thread object must be stored (joinable) before the thread asks to join itself.
            while (!started.load())
            {
                std::this_thread::yield();
            }
            try
            {
                environment.Quit();
            }
            catch (const std::system_error& error)
            {
                caught = error.code();
            }
            done = true;
        });
    started = true;
    while (!done.load())
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(caught, std::errc::resource_deadlock_would_occur);
    EXPECT_TRUE(environment.IsRunning());
    EXPECT_FALSE(environment.LoadCancelled());
    EXPECT_EQ(Kiv::Engine::GetInstance().IsQuitRequested(), quitBefore);
}
}  // namespace
