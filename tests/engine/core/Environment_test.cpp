#include "engine/core/Environment.h"

#include <gtest/gtest.h>

#include <system_error>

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
    EXPECT_EQ(Kiv::Engine::GetInstance().IsQuitRequested(), quitBefore);
}
}  // namespace
