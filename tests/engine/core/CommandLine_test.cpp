/*
 * Checks how argument strings become a key/value table and how the process-wide copy of that table
 * behaves. The parameterized suite only compares the result of Parse, while the later tests go
 * through Set, Get and RunProgram, which share one stored table. Each of those replaces the table
 * before reading it, so they do not depend on their order.
 */
#include "engine/core/CommandLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/core/EntryPoint.h"

namespace
{
struct ParseCase
{
    std::vector<std::string> arguments;
    CommandLine::Table expected;
};

class CommandLineParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(CommandLineParse, SplitsAtTheFirstEquals)
{
    EXPECT_EQ(CommandLine::Parse(GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineParse,
    testing::Values(ParseCase{{"ovlevel=Levels/lv02"}, {{"ovlevel", "Levels/lv02"}}},
                    ParseCase{{"a=b=c"}, {{"a", "b=c"}}},     // two equals signs
                    ParseCase{{"=value"}, {{"", "value"}}},   // leading equals: empty key
                    ParseCase{{"key="}, {{"key", ""}}},       // trailing equals: empty value
                    ParseCase{{"flag"}, {{"flag", "flag"}}},  // no equals: stored under itself
                    ParseCase{{"k=1", "k=2", "j=3"}, {{"k", "2"}, {"j", "3"}}},  // last repeat wins
                    ParseCase{{""}, {{"", ""}}}, ParseCase{{}, {}}));

TEST(CommandLine, GetOfAbsentKeyIsEmptyAndSetCopies)
{
    CommandLine::Table table{{"ovlevel", "x/y"}};
    CommandLine::Set(table);
    // If Set kept a reference to the caller's table, this change would show up in the Get below.
    table["ovlevel"] = "changed";
    EXPECT_EQ(CommandLine::Get("ovlevel"), "x/y");
    EXPECT_EQ(CommandLine::Get("missing"), "");
    CommandLine::Set(CommandLine::GetTable());  // self-assignment keeps the table
    EXPECT_EQ(CommandLine::Get("ovlevel"), "x/y");
}

class NullEnvironment final : public Kiv::Environment
{
public:
    bool Init() override { return false; }
    void Update(float) override {}
    void Render(GraphicsCommandList&) override {}
};

TEST(CommandLine, NoArgumentsStoresTheExecutablePathUnderItself)
{
    char name[] = "pellow";
    char* argv[] = {name, nullptr};
    // Start-up fails at once (Init returns false): only the table matters here.
    EXPECT_EQ(Kiv::RunProgram(1, argv, [] { return std::make_unique<NullEnvironment>(); }), -1);
    char self[4096] = {};
    // readlink writes no terminating zero. The zero-filled buffer and the size reduced by one
    // guarantee that one follows the path.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    // One entry whose key equals its value, as in the "flag" case above.
    ASSERT_EQ(CommandLine::GetTable().size(), 1u);
    EXPECT_EQ(CommandLine::Get(self), self);
}
}  // namespace
