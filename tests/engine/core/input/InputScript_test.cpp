#include "engine/core/input/InputScript.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/core/SdlTestSupport.h"

namespace
{
// Takes every event waiting in SDL's queue.
std::vector<SDL_Event> Drain()
{
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        events.push_back(event);
    }
    return events;
}

TEST(InputScript, LinesThatAreNotAnEventAreRefusedWithTheirNumber)
{
    struct Case
    {
        const char* text;
        const char* line;  // the refused line's number as the message names it
    };
    const std::vector<Case> cases = {
        {"0 key down Escape", "line 1"},          // frames count from 1
        {"\n# c\n3 key press Escape", "line 3"},  // neither down nor up
        {"3 key down NoSuchKey", "line 1"},
        {"3 key down Escape extra", "line 1"},  // the rest of the line is the key's name
        {"3 key down", "line 1"},
        {"3 button down thumb 1 2", "line 1"},
        {"3 button up left 1", "line 1"},
        {"3 motion 1 2 3", "line 1"},
        {"3 quit now", "line 1"},
        {"3 wheel 1", "line 1"},
        {"frame key down Escape", "line 1"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Kiv::InputScript::Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.line), std::string::npos) << error.what();
        }
    }
}

// A zero byte in a line is refused, not cut off where SDL would stop reading a key's name; a refused line is
// quoted by its first bytes only, with control bytes written out.
TEST(InputScript, ZeroBytesAreRefusedAndARefusedLineIsQuotedByItsStart)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        std::string text;
        std::string quote;  // what the message holds
    };
    const std::string longLine = "3 key down " + std::string(1u << 20, 'x');
    const std::vector<Case> cases = {
        {"key name cut by a zero byte", "3 key down A\0garbage"s, "line 1: \"3 key down A\\x00garbage\""},
        {"zero byte after a key name", "1 key up Escape\n3 key down A\0"s, "line 2: \"3 key down A\\x00\""},
        {"zero byte ending a quit", "3 quit\0"s, "line 1: \"3 quit\\x00\""},
        {"a megabyte of key name", longLine, "line 1: \"" + longLine.substr(0, 80) + "...\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            Kiv::InputScript::Parse(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& error)
        {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.quote), std::string::npos) << message.substr(0, 200);
            EXPECT_LT(message.size(), 200u);
        }
    }
}

// KIV_INPUT_SCRIPT naming a folder, a FIFO, a device, a file beyond the size bound or nothing readable ends
// start-up like a bad line does, with the reason; an empty file is a script without events. Nothing is
// waited for: a FIFO that no program writes to is refused, not read.
TEST(InputScript, TheVariableMustNameAReadableFile)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kiv_input_script_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path empty = folder / "empty.txt";
    std::ofstream(empty).close();
    const std::filesystem::path script = folder / "script.txt";
    std::ofstream(script) << "2 key down Escape\n";
    const std::filesystem::path fifo = folder / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path device = folder / "device.txt";
    std::filesystem::create_symlink("/dev/zero", device);
    // Sparse files: nothing of them is written, and nothing of them may be read.
    const std::filesystem::path beyond = folder / "beyond.txt";
    std::ofstream(beyond).close();
    std::filesystem::resize_file(beyond, Kiv::InputScript::MaxBytes + 1);
    const std::filesystem::path huge = folder / "huge.txt";
    std::ofstream(huge).close();
    std::error_code hugeError;
    std::filesystem::resize_file(huge, std::uintmax_t{100} << 30, hugeError);
    const std::filesystem::path bound = folder / "bound.txt";
    {
        // As long as the bound allows: blank lines and one event.
        std::string text(Kiv::InputScript::MaxBytes, '\n');
        text.replace(0, 6, "1 quit");
        std::ofstream(bound, std::ios::binary) << text;
    }
    struct Case
    {
        std::filesystem::path path;
        const char* reason;  // empty: read
        std::size_t events;
    };
    std::vector<Case> cases = {
        {folder, "it is a folder", 0},
        {folder / "missing.txt", "there is no such file", 0},
        {fifo, "it is a named pipe, not a regular file", 0},
        {device, "it is a character device, not a regular file", 0},
        {beyond, "bytes; at most 4194304 are read", 0},
        {empty, "", 0},
        {script, "", 1},
        {bound, "", 1},
    };
    if (!hugeError)
    {
        cases.push_back({huge, "it holds 107374182400 bytes; at most 4194304 are read", 0});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.string());
        ASSERT_EQ(::setenv(Kiv::InputScript::Variable, c.path.c_str(), 1), 0);
        // A read that waits (on the FIFO) is let go by a writer that opens and closes it, and fails.
        std::promise<void> readDone;
        std::future<void> read = readDone.get_future();
        std::thread reader(
            [&]
            {
                try
                {
                    const auto parsed = Kiv::InputScript::FromEnvironment();
                    EXPECT_STREQ(c.reason, "");
                    EXPECT_NE(parsed, nullptr);
                    EXPECT_EQ(parsed != nullptr ? parsed->GetEventCount() : 0, c.events);
                }
                catch (const std::runtime_error& error)
                {
                    const std::string message = error.what();
                    EXPECT_NE(message.find("input script cannot be read: " + c.path.string() + ": "),
                              std::string::npos)
                        << message;
                    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
                    EXPECT_STRNE(c.reason, "") << message;
                }
                readDone.set_value();
            });
        if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the read waits";
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
            {
                ::close(writer);
            }
        }
        reader.join();
    }
    ::unsetenv(Kiv::InputScript::Variable);
    std::filesystem::remove_all(folder);
}

// The engine reads its script before SDL starts, when SDL's keyboard map is still empty: each key still
// carries the scancode the input service reads, names with a space included.
TEST(InputScript, KeysReadBeforeSdlStartsCarryTheirScancodes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the binary: SDL not started yet
    const auto pushedKeys = []
    {
        auto script = Kiv::InputScript::Parse("1 key down W\n1 key down Left Ctrl \n1 key up Escape\n");
        SDL_Init(SDL_INIT_EVENTS);
        script->Push(1, 1);
        const std::vector<SDL_Event> events = Drain();
        SDL_Quit();
        return events.size() == 3 && events[0].key.keysym.scancode == SDL_SCANCODE_W &&
               events[0].key.keysym.sym == SDLK_w && events[1].key.keysym.scancode == SDL_SCANCODE_LCTRL &&
               events[1].key.keysym.sym == SDLK_LCTRL && events[2].key.keysym.scancode == SDL_SCANCODE_ESCAPE;
    };
    EXPECT_EXIT(std::exit(pushedKeys() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The events reach SDL's queue at their frame, in the file's order within a frame, addressed to the window.
TEST(InputScript, EventsArePushedToSdlsQueueAtTheirFrame)
{
    StartSdlVideoForTests();
    Drain();
    const auto script = Kiv::InputScript::Parse(
        "# comment\n"
        "\n"
        "4 key up Escape\n"
        "2 key down Escape\n"
        "4 button down right 30 40\n"
        "4 motion 10 20 -3 5\n"
        "6 quit\n");
    ASSERT_EQ(script->GetEventCount(), 5u);
    EXPECT_EQ(script->Push(1, 7), 0u);
    EXPECT_TRUE(Drain().empty());

    EXPECT_EQ(script->Push(2, 7), 1u);
    std::vector<SDL_Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SDL_KEYDOWN);
    EXPECT_EQ(events[0].key.keysym.sym, SDLK_ESCAPE);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(events[0].key.windowID, 7u);

    EXPECT_EQ(script->Push(3, 7), 0u);
    EXPECT_EQ(script->Push(4, 7), 3u);
    events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, SDL_KEYUP);
    EXPECT_EQ(events[1].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(events[1].button.button, SDL_BUTTON_RIGHT);
    EXPECT_EQ(events[1].button.x, 30);
    EXPECT_EQ(events[1].button.y, 40);
    EXPECT_EQ(events[2].type, SDL_MOUSEMOTION);
    EXPECT_EQ(events[2].motion.x, 10);
    EXPECT_EQ(events[2].motion.yrel, 5);
    EXPECT_EQ(events[2].motion.xrel, -3);
    EXPECT_EQ(events[2].motion.windowID, 7u);

    // A skipped frame loses its events rather than sending them late.
    EXPECT_EQ(script->Push(7, 7), 0u);
    EXPECT_TRUE(Drain().empty());
}
// SDL's queue holds 65,535 events: what it cannot take in a frame is pushed first in the next one, in
// order, so that a quit after 70,000 key events in one frame still arrives.
TEST(InputScript, EventsTheQueueCannotTakeFollowInTheNextFrame)
{
    StartSdlVideoForTests();
    Drain();
    std::string text;
    constexpr std::size_t Keys = 70000;
    for (std::size_t i = 0; i < Keys / 2; ++i)
    {
        text += "1 key down A\n1 key up A\n";
    }
    text += "1 quit\n2 key down B\n4 key down C\n";
    const auto script = Kiv::InputScript::Parse(text);
    ASSERT_EQ(script->GetEventCount(), Keys + 3);

    const std::size_t first = script->Push(1, 7);
    EXPECT_LT(first, Keys);
    std::vector<SDL_Event> events = Drain();
    ASSERT_EQ(events.size(), first);
    // The rest of frame 1 comes before frame 2's own event.
    const std::size_t second = script->Push(2, 7);
    EXPECT_EQ(first + second, Keys + 2);
    const std::vector<SDL_Event> rest = Drain();
    events.insert(events.end(), rest.begin(), rest.end());
    ASSERT_EQ(events.size(), Keys + 2);
    for (std::size_t i = 0; i < Keys; ++i)
    {
        ASSERT_EQ(events[i].type, i % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP) << i;
    }
    EXPECT_EQ(events[Keys].type, SDL_QUIT);
    EXPECT_EQ(events[Keys + 1].type, SDL_KEYDOWN);
    EXPECT_EQ(events[Keys + 1].key.keysym.sym, SDLK_b);
    // Frames that are skipped still lose their events.
    EXPECT_EQ(script->Push(5, 7), 0u);
    EXPECT_TRUE(Drain().empty());
}
}  // namespace
