/*
 * Checks the shared table of debug panels, in which each category maps panel names to draw
 * functions. The table outlives a single test, so the tests use category names of their own and
 * unregister their panels, though the empty categories stay.
 */
#include "game/gameplay/DebugPanelRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(DebugPanelRegistry, TheLastRegistrationWinsAndTheReplacedFunctionIsDestroyedAtOnce)
{
    auto firstState = std::make_shared<int>(1);
    std::weak_ptr<int> firstAlive = firstState;
    int drawn = 0;
    // The lambda takes over the only owning pointer, so the weak pointer expires only once the
    // registry has dropped the first function and any copy of it.
    DebugPanelRegistry::Register("TestPanels", "Values",
                                 [state = std::move(firstState), &drawn] { drawn = *state; });
    DebugPanelRegistry::Register("TestPanels", "Values", [&drawn] { drawn = 2; });
    EXPECT_TRUE(firstAlive.expired());
    ASSERT_EQ(DebugPanelRegistry::categories.at("TestPanels").size(), 1u);
    DebugPanelRegistry::categories.at("TestPanels").at("Values")();
    EXPECT_EQ(drawn, 2);

    DebugPanelRegistry::Unregister("TestPanels", "Values");
    EXPECT_TRUE(DebugPanelRegistry::categories.at("TestPanels").empty());
}

TEST(DebugPanelRegistry, UnregisteringAnUnknownPanelOnlyCreatesItsCategory)
{
    DebugPanelRegistry::Register("TestKept", "Jump", [] {});
    DebugPanelRegistry::Unregister("TestKept", "Movement");
    EXPECT_EQ(DebugPanelRegistry::categories.at("TestKept").size(), 1u);
    DebugPanelRegistry::Unregister("TestNew", "Orbit");
    ASSERT_TRUE(DebugPanelRegistry::categories.contains("TestNew"));
    EXPECT_TRUE(DebugPanelRegistry::categories.at("TestNew").empty());
    DebugPanelRegistry::Unregister("TestKept", "Jump");
}
}  // namespace
