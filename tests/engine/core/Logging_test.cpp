/*
 * Checks logging at three levels: a filled record turned into text, a compiler-style function
 * signature cut down to its qualified name, and the logging macros writing through to standard
 * output. The last test matches the whole captured text against one pattern, so a doubled line or
 * a stray verbose line fails it just as a wrong format does.
 */
#include "engine/core/Logging.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/core/BraskLogFormatter.h"

namespace Sample
{
struct Loader
{
    // The macro call has to stay inside this member function, because the expected output names
    // Sample::Loader::Load as the origin of the line.
    static void Load() { KIV_LOG_WARN("file {} missing", "a.json"); }
    static void Verbose() { KIV_LOG_VERBOSE("dropped"); }
};
}  // namespace Sample

namespace
{
TEST(BraskLogFormatter, EverySeverityAndZeroFilledTime)
{
    // Every name fills five characters, so the bracket after it starts in the same column. The
    // values 0 and 7 lie just outside the range 1 to 6 and both give NONE.
    const std::pair<int, const char*> cases[] = {{1, "FATAL"}, {2, "ERROR"}, {3, "WARN "}, {4, "INFO "},
                                                 {5, "DEBUG"}, {6, "VERB "}, {0, "NONE "}, {7, "NONE "}};
    for (const auto& [severity, name] : cases)
    {
        plog::BraskLogFormatter::Record record;
        record.hour = 9;
        record.minute = 5;
        record.second = 3;
        record.millisecond = 7;
        record.severity = severity;
        record.function = "Kiv::Engine::Initialize";
        record.file = "Engine.cpp";
        record.line = 88;
        record.message = "text";
        EXPECT_EQ(plog::BraskLogFormatter::format(record),
                  std::string("09:05:03.007 ") + name + " [Kiv::Engine::Initialize (Engine.cpp, 88)] text\n")
            << "severity " << severity;
    }
}

TEST(LogFunctionName, StripsReturnTypeAndParameters)
{
    // The harder rows have blanks inside the template arguments of the return type, parentheses
    // that belong to the name operator(), a trailing const, and a constructor without any return
    // type.
    const std::pair<const char*, const char*> cases[] = {
        {"bool Kiv::Engine::Initialize()", "Kiv::Engine::Initialize"},
        {"void Game::Update(float)", "Game::Update"},
        {"int main(int, char**)", "main"},
        {"static Kiv::Engine& Kiv::Engine::GetInstance()", "Kiv::Engine::GetInstance"},
        {"std::vector<int, std::allocator<int> > Kiv::Foo::Bar(int)", "Kiv::Foo::Bar"},
        {"void Kiv::Foo::operator()(int) const", "Kiv::Foo::operator()"},
        {"Kiv::Timer::Timer()", "Kiv::Timer::Timer"},
    };
    for (const auto& [pretty, expected] : cases)
    {
        EXPECT_EQ(Kiv::Log::FunctionName(pretty), expected);
    }
}

TEST(Logging, LinesReachStandardOutputInTheProgramsFormat)
{
    InitializeLogging();
    InitializeLogging();  // idempotent: still one sink, one line per record
    testing::internal::CaptureStdout();
    Sample::Loader::Load();
    Sample::Loader::Verbose();  // verbose records are dropped
    const std::string out = testing::internal::GetCapturedStdout();
    const std::regex line(
        R"(^\d\d:\d\d:\d\d\.\d\d\d WARN  \[Sample::Loader::Load \(Logging_test\.cpp, \d+\)\] )"
        R"(file a\.json missing\n$)");
    EXPECT_TRUE(std::regex_match(out, line)) << out;
}
}  // namespace
