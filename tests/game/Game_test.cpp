#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "XwdImage.h"
#include "tests/engine/render/ReferenceImage.h"
#include "tests/support/TextCount.h"

namespace
{
namespace fs = std::filesystem;

// The executable placed in its own folder, with an asset root of our making beside it.
fs::path PlaceExecutable(const fs::path& folder)
{
    const fs::path target = folder / "pellow";
    std::error_code error;
    fs::create_hard_link(BinDir() / "pellow", target, error);
    if (error)
    {
        fs::copy_file(BinDir() / "pellow", target);
    }
    return target;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The staged built-in shaders but one, in the asset root of the folder.
void CopyBuiltInShadersBut(const fs::path& left, const fs::path& folder)
{
    fs::create_directories(folder / "Assets" / "Shaders");
    for (const fs::directory_entry& entry : fs::directory_iterator(BinDir() / "Assets" / "Shaders"))
    {
        if (entry.path().filename() != left)
        {
            fs::copy_file(entry.path(), folder / "Assets" / "Shaders" / entry.path().filename());
        }
    }
}

const std::vector<std::string> Headless = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

std::vector<std::string> With(std::vector<std::string> base, const std::string& extra)
{
    base.push_back(extra);
    return base;
}

constexpr int ExitFailure = 255;  // -1 as the process's exit status

TEST(Game, HeadlessRunPresentsFramesAndQuitsCleanly)
{
    ASSERT_FALSE(BinDir().empty());
    const ProgramRun run =
        RunProgram(BinDir() / "pellow", {}, With(Headless, "KIV_QUIT_AFTER_FRAMES=8"), Scratch("headless"));
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;

    const std::string& log = run.standardOutput;
    EXPECT_NE(log.find("Game started in level lvmenu"), std::string::npos) << log;
    // The window is placed borderless over its display: SDL's offscreen display is 1024 x 768.
    EXPECT_NE(log.find("Engine started: window 1024x768"), std::string::npos) << log;
    EXPECT_NE(log.find("Quitting after 8 frames"), std::string::npos) << log;
    // The quit request ends the loop at the top of the next frame.
    EXPECT_NE(log.find("Frame loop ended after 8 frames"), std::string::npos) << log;
    // Every record: time, padded severity, [function (file, line)], message. The only other lines are the
    // interface's view model, printed once at start-up: "(id) name ..." indented by tabs, and empty lines.
    const std::regex line(
        R"(\d\d:\d\d:\d\d\.\d\d\d (FATAL|ERROR|WARN |INFO |DEBUG) \[[^ ]+ \([^,]+, \d+\)\] .*)");
    const std::regex viewModelLine(R"(\t*\(\d+\) [A-Za-z]+ \[.*|)");
    std::size_t start = 0;
    int records = 0;
    int viewModelLines = 0;
    while (start < log.size())
    {
        const std::size_t end = log.find('\n', start);
        const std::string record = log.substr(start, end - start);
        if (std::regex_match(record, line))
        {
            ++records;
        }
        else
        {
            EXPECT_TRUE(std::regex_match(record, viewModelLine)) << record;
            ++viewModelLines;
        }
        start = end == std::string::npos ? log.size() : end + 1;
    }
    EXPECT_GE(records, 4);
    EXPECT_GT(viewModelLines, 0);
    EXPECT_NE(log.find("(0) pStopEngine [Boolean] -- Value: false"), std::string::npos) << log;
}

// The CPU time the process has used so far, in clock ticks; -1 when it cannot be read.
long long CpuTicks(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    // After the command name in parentheses: state, then ten fields before user and system time.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
    {
        if (index == 14)
        {
            user = std::stoll(field);
        }
        else if (index == 15)
        {
            system = std::stoll(field);
            return user + system;
        }
    }
    return -1;
}

// A sanitizer build on a loaded machine can take many minutes to reach a line (seconds a frame), so the
// wait is not cut off by the clock while the program still works: it gives up when the program ended, or
// used no CPU time for StallLimit (hung), or after WaitLimit in all, inside the test's own time limit.
constexpr std::chrono::seconds StallLimit{120};
constexpr std::chrono::minutes WaitLimit{25};

// Whether the program has ended (it is not reaped: RunProgram collects its status).
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

bool OutputHolds(const fs::path& path, const std::string& text)
{
    std::ifstream file(path);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

// Reads the program's output until it holds the text; false when the program ended, stalled or took too
// long without it.
bool WaitForText(pid_t pid, const fs::path& path, const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    auto lastProgress = start;
    long long lastTicks = -1;
    while (true)
    {
        // Whether the program ended is asked before the output is read: its last lines are then seen too.
        const bool ended = HasEnded(pid);
        if (OutputHolds(path, text))
        {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (const long long ticks = CpuTicks(pid); ticks != lastTicks)
        {
            lastTicks = ticks;
            lastProgress = now;
        }
        if (ended || now - lastProgress >= StallLimit || now - start >= WaitLimit)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// SDL turns a termination request into the same quit event a closed window sends: the frame ends and
// the program returns 0 without a quit request of its own.
TEST(Game, QuitEventFromTheWindowSystemEndsTheRunWithZero)
{
    bool started = false;
    const ProgramRun run = RunProgram(BinDir() / "pellow", {}, Headless, Scratch("quit-event"),
                                      [&](pid_t pid, const fs::path& output)
                                      {
                                          started = WaitForText(pid, output, "Engine started");
                                          std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                          kill(pid, SIGTERM);
                                      });
    EXPECT_TRUE(started) << run.standardOutput;
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Frame loop ended after"), std::string::npos) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("Quitting after"), std::string::npos) << run.standardOutput;
}

// Closing the window while a level's scripts play or while a level loads ends the level before the program:
// the loader stopped and joined, the scripts' workers stopped with their scene. A worker left running would
// post to the script runtime after the exit destroyed it, which the sanitizers report (exit 134). Each case
// closes at a moment the game's own progress fixes, not the clock: a quit event handed over at a scripted
// frame (KIV_INPUT_SCRIPT, with a fixed frame time), or the window system's close (SDL turns a termination
// request into the same quit event) once the log shows the load held at a chosen actor
// (KIV_HOLD_LOAD_AT_ACTOR).
struct CloseCase
{
    std::string name;
    std::string level;
    std::vector<std::string> environment;
    std::string script;               // the input script (with its quit event, unless waitFor is given)
    std::string waitFor;              // when not empty: the log line after which the window system closes
    std::optional<bool> levelRuns;    // whether lv02 gets to run before the close (unset: either)
    std::optional<bool> loadStopped;  // whether the close stops lv02's load on the loading thread
    bool soak = false;                // a random moment on the real clock: no frame limit
    int closeAfterMs = 0;             // how long after waitFor the close comes (the soak's random cases)
};

// A run closed at a scripted frame ends there, not at this safety limit.
constexpr int SafetyFrames = 600;

void CloseAndExpectACleanEnd(const CloseCase& c)
{
    const std::string name = c.name +
                             (c.waitFor.empty() ? " closed at its scripted frame"
                                                : " closed " + std::to_string(c.closeAfterMs) +
                                                      " ms after \"" + c.waitFor + "\"") +
                             "\n";
    std::cout << name << std::flush;
    const fs::path folder = Scratch("close-" + c.name);
    WriteFile(folder / "input.txt", c.script);
    std::vector<std::string> environment = c.environment;
    environment.push_back("KIV_INPUT_SCRIPT=" + (folder / "input.txt").string());
    if (!c.soak)
    {
        environment.push_back("KIV_QUIT_AFTER_FRAMES=" + std::to_string(SafetyFrames));
    }
    bool seen = c.waitFor.empty();
    bool ended = false;
    const ProgramRun run =
        RunProgram(BinDir() / "pellow", {"ovlevel=" + (BinDir() / "Assets/Levels" / c.level).string()},
                   environment, folder / "run",
                   [&](pid_t pid, const fs::path& output)
                   {
                       if (!c.waitFor.empty())
                       {
                           seen = WaitForText(pid, output, c.waitFor);
                           std::this_thread::sleep_for(std::chrono::milliseconds(c.closeAfterMs));
                           kill(pid, SIGTERM);
                       }
                       // A game that hangs after the close (a held load nobody lets go) is ended here, and
                       // the failure below says so.
                       ended = WaitForText(pid, output, "Frame loop ended after");
                       if (!ended)
                       {
                           kill(pid, SIGKILL);
                       }
                   });
    const std::string& log = run.standardOutput;
    EXPECT_TRUE(seen) << name << log;
    EXPECT_TRUE(ended) << name << "the game did not end after the close\n" << log;
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << name << log << run.standardError;
    EXPECT_NE(log.find("Game started in level " + c.level), std::string::npos) << name;
    EXPECT_EQ(log.find("Quitting after"), std::string::npos) << name << "the close never came\n" << log;
    if (c.levelRuns.has_value())
    {
        EXPECT_EQ(log.find("Level lv02 running") != std::string::npos, *c.levelRuns) << name << log;
    }
    const std::size_t stopped = log.find("Loading level lv02 stopped: the game is closing");
    if (c.loadStopped.has_value())
    {
        EXPECT_EQ(stopped != std::string::npos, *c.loadStopped) << name << log;
    }
    if (stopped != std::string::npos)
    {
        EXPECT_LT(log.find(c.waitFor), stopped) << name << "the load stopped after the close\n" << log;
        EXPECT_LT(stopped, log.find("Frame loop ended after"))
            << name << "the load stopped before the loop ended\n"
            << log;
    }
}

const std::vector<std::string> FixedFrames =
    With(With(Headless, "KIV_FIXED_FRAME_TIME=0.1"), "KIV_RENDER_SCALE=0.25");

// In the hub, the player runs up the path, then across to the arch: the exit starts lv02's load on the
// loading thread. Frames of a tenth of a second, drawn small: the sanitizer build gets there sooner.
const std::string WalkToTheExit = "3 key down W\n63 key down D\n";

// The first level loads on the main thread during start-up: a window closed meanwhile leaves its quit event
// for the first frame, which takes it after the load.
TEST(Game, ClosingTheWindowDuringTheFirstLoadEndsTheLevelFirst)
{
    CloseAndExpectACleanEnd({"first-load", "lv02", FixedFrames, "1 quit\n", "", std::nullopt, false});
}

// The fixed frame time holds the frame while a level loads, but not against a closed window: the close that
// comes while the load is held at an actor (its first, or one part-way) stops the load there, and lv02 never
// runs.
class ClosingTheWindowDuringALevelChange : public ::testing::TestWithParam<int>
{
};

TEST_P(ClosingTheWindowDuringALevelChange, StopsTheLoad)
{
    const std::string actor = std::to_string(GetParam());
    CloseAndExpectACleanEnd({"level-change-" + actor, "lvhub",
                             With(FixedFrames, "KIV_HOLD_LOAD_AT_ACTOR=" + actor), WalkToTheExit,
                             "Loading level held at actor " + actor + " until the game closes", false, true});
}

INSTANTIATE_TEST_SUITE_P(Game, ClosingTheWindowDuringALevelChange, ::testing::Values(1, 30));

// The level's scripts (the mover's Timeline, and its worker) run from its start: the window is closed at
// two, four and a half and seven seconds of the level's time, each in a program of its own (a start of lv02
// under the sanitizers can take minutes on a loaded machine).
class ClosingTheWindowWhileScriptsPlay : public ::testing::TestWithParam<int>
{
};

TEST_P(ClosingTheWindowWhileScriptsPlay, EndsTheLevelFirst)
{
    const std::string frame = std::to_string(GetParam());
    CloseAndExpectACleanEnd({"scripts-" + frame, "lv02", FixedFrames, frame + " quit\n", "", true, false});
}

INSTANTIATE_TEST_SUITE_P(Game, ClosingTheWindowWhileScriptsPlay, ::testing::Values(20, 45, 70));

// A soak, outside the default run (--gtest_also_run_disabled_tests, repeated at will): the window system
// closes the window at a random moment after a log line, on the real clock, so that repeated runs try moments
// the cases above do not name. Each run prints its moment; a failure names it.
TEST(GameSoak, DISABLED_ClosingTheWindowAtRandomMomentsEndsCleanly)
{
    static std::mt19937 random(std::random_device{}());
    const auto within = [](int earliest, int latest)
    { return std::uniform_int_distribution<int>(earliest, latest)(random); };
    const std::vector<CloseCase> cases = {
        {"random-first-load", "lv02", Headless, "", "Sounds: ", std::nullopt, false, true, within(0, 50)},
        {"random-level-change", "lvhub", FixedFrames, WalkToTheExit, "Loading level lv02", std::nullopt,
         std::nullopt, true, within(0, 100)},
        {"random-scripts", "lv02", Headless, "", "Level lv02 running", true, false, true, within(2000, 7000)},
    };
    for (const CloseCase& c : cases)
    {
        CloseAndExpectACleanEnd(c);
    }
}

// The messages of a log's state lines ("State at frame N in <level>: ..."), by frame, with its final state's
// ("Final state in <level>: ...") under frame 0; each from the level's name on.
std::map<std::uint64_t, std::string> StateLines(const std::string& log)
{
    static const std::regex state(R"((?:State at frame (\d+)|Final state) in ([^\n]*))");
    std::map<std::uint64_t, std::string> states;
    for (auto match = std::sregex_iterator(log.begin(), log.end(), state); match != std::sregex_iterator();
         ++match)
    {
        states[(*match)[1].matched ? std::stoull((*match)[1].str()) : 0] = (*match)[2].str();
    }
    return states;
}

// Where the level's scripted actors are, as a state line says ("(x, y, z), ..."); empty when it names none.
std::string ScriptedPlaces(const std::string& state)
{
    const std::size_t at = state.find(", scripted at ");
    return at == std::string::npos ? std::string() : state.substr(at + 14);
}

// Slows the program down as a busy machine would: once its log holds `from`, stops it for 0.3 s after every
// 50 ms it runs, until its log holds `until` or it has ended. True when it was stopped.
bool Throttle(pid_t pid, const fs::path& output, const std::string& from, const std::string& until)
{
    bool stopped = false;
    if (!WaitForText(pid, output, from))
    {
        return stopped;
    }
    while (!HasEnded(pid) && !OutputHolds(output, until))
    {
        kill(pid, SIGSTOP);
        stopped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return stopped;
}

// lv02 started from its folder, with a fixed frame time, an empty input script (so that the run logs its
// final state) and the state logged every frame, for the frames given.
std::vector<std::string> ScriptedLv02Run(const fs::path& folder, const std::string& frameTime, int frames)
{
    WriteFile(folder / "input.txt", "");
    return {"SDL_VIDEODRIVER=offscreen",
            "SDL_AUDIODRIVER=dummy",
            "KIV_RENDER_SCALE=0.25",
            "KIV_FIXED_FRAME_TIME=" + frameTime,
            "KIV_QUIT_AFTER_FRAMES=" + std::to_string(frames),
            "KIV_REPORT_EVERY_FRAMES=1",
            "KIV_INPUT_SCRIPT=" + (folder / "input.txt").string()};
}

std::string Lv02()
{
    return "ovlevel=" + (BinDir() / "Assets/Levels/lv02").string();
}

// A level's run logs what the game reports, not the sample scripts' own checks: the action level's moving
// block rises and comes back to its place on a Timeline of four seconds, and arrives without a word. With a
// fixed frame time the timeline's worker waits on the frames, so at a tenth of a second a frame the move is
// over some forty frames after the level starts, on any machine: by frame 50 of 60 the block, whose place the
// state lines give every frame, has moved, come back where it began and stays there.
TEST(Game, TheActionLevelsScriptsPlayWithoutPrinting)
{
    const fs::path folder = Scratch("quiet-scripts");
    const ProgramRun run =
        RunProgram(BinDir() / "pellow", {Lv02()}, ScriptedLv02Run(folder, "0.1", 60), folder / "run");
    const std::string& log = run.standardOutput;
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << log << run.standardError;
    EXPECT_NE(log.find("Level lv02 running"), std::string::npos) << log;
    EXPECT_NE(log.find("Frame loop ended after 60 frames"), std::string::npos) << log;
    EXPECT_EQ(log.find("SGNode_PrintString"), std::string::npos) << log;

    std::map<std::uint64_t, std::string> states = StateLines(log);
    ASSERT_EQ(states.size(), 61u) << log;
    const std::string start = ScriptedPlaces(states[1]);
    ASSERT_FALSE(start.empty()) << states[1];
    bool moved = false;
    for (std::uint64_t frame = 2; frame < 50; ++frame)
    {
        moved = moved || ScriptedPlaces(states[frame]) != start;
    }
    EXPECT_TRUE(moved) << log;
    for (std::uint64_t frame = 50; frame <= 60; ++frame)
    {
        EXPECT_EQ(ScriptedPlaces(states[frame]), start) << "frame " << frame << "\n" << log;
    }
    EXPECT_EQ(ScriptedPlaces(states[0]), start) << log;
}

// The hub's rotating platform, a kinematic box placed at (-1500, 150, -1500), circles its own place: its
// script keeps where the platform stands when it begins to play and puts it, every tick, 200 units from
// there in the level's plane. The level loader's scene updates and the first frame's component update come
// before the script's start; were the script ticked by them, it would begin from where that tick moved the
// platform and circle somewhere else. Every tenth frame's state line gives the platform's place.
TEST(Game, TheHubsRotatingPlatformCirclesWhereItIsPlaced)
{
    const fs::path folder = Scratch("hub-platform");
    WriteFile(folder / "input.txt", "");
    const ProgramRun run =
        RunProgram(BinDir() / "pellow", {"ovlevel=" + (BinDir() / "Assets/Levels/lvhub").string()},
                   {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KIV_RENDER_SCALE=0.25",
                    "KIV_FIXED_FRAME_TIME=0.0333", "KIV_QUIT_AFTER_FRAMES=200", "KIV_REPORT_EVERY_FRAMES=10",
                    "KIV_INPUT_SCRIPT=" + (folder / "input.txt").string()},
                   folder / "run");
    const std::string& log = run.standardOutput;
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << log << run.standardError;
    const std::map<std::uint64_t, std::string> states = StateLines(log);
    ASSERT_EQ(states.size(), 21u) << log;  // frames 10 to 200 and the final state

    static const std::regex place(R"(^\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)$)");
    // The places are printed to a hundredth: the radius read back is within about 0.01 of the true one.
    constexpr float Tolerance = 0.05f;
    float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f;
    for (const auto& [frame, state] : states)
    {
        const std::string places = ScriptedPlaces(state);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(places, match, place)) << "frame " << frame << ": " << state;
        const float x = std::stof(match[1].str()), y = std::stof(match[2].str()),
                    z = std::stof(match[3].str());
        EXPECT_NEAR(y, 150.0f, Tolerance) << "frame " << frame << ": " << places;
        EXPECT_NEAR(std::hypot(x + 1500.0f, z + 1500.0f), 200.0f, Tolerance)
            << "frame " << frame << ": " << places;
        lowX = std::min(lowX, x);
        highX = std::max(highX, x);
        lowZ = std::min(lowZ, z);
        highZ = std::max(highZ, z);
    }
    // Over 200 frames of a thirtieth of a second the platform goes round more than once: its places spread
    // over most of the circle's width both ways.
    EXPECT_GT(highX - lowX, 300.0f) << log;
    EXPECT_GT(highZ - lowZ, 300.0f) << log;
}

// A scripted run to a fixed frame ends in the same state on a slowed machine: lv02 run to its tenth frame at
// a quarter of a second a frame, once as fast as it goes and once slowed down from its first frame on
// (Throttle). The final state holds the moving block's place most of the way up: a worker that kept the wall
// clock's time would have it lower in the fast run (its steps a quarter second of the wall apart, where the
// slowed run's come about one a frame).
TEST(Game, AScriptedRunEndsInTheSameStateOnASlowedMachine)
{
    const fs::path folder = Scratch("slowed-run");
    const std::vector<std::string> environment = ScriptedLv02Run(folder, "0.25", 10);
    const ProgramRun fast = RunProgram(BinDir() / "pellow", {Lv02()}, environment, folder / "fast");
    bool slowed = false;
    const ProgramRun slow =
        RunProgram(BinDir() / "pellow", {Lv02()}, environment, folder / "slow",
                   [&](pid_t pid, const fs::path& output)
                   { slowed = Throttle(pid, output, "Engine started", "Final state in "); });
    EXPECT_TRUE(slowed) << slow.standardOutput;
    for (const ProgramRun* run : {&fast, &slow})
    {
        EXPECT_EQ(run->exitCode, 0) << Ending(*run) << run->standardOutput << run->standardError;
    }
    std::map<std::uint64_t, std::string> fastStates = StateLines(fast.standardOutput);
    std::map<std::uint64_t, std::string> slowStates = StateLines(slow.standardOutput);
    ASSERT_FALSE(fastStates[0].empty()) << fast.standardOutput;
    EXPECT_EQ(fastStates[0], slowStates[0]) << "fast:\n"
                                            << fast.standardOutput << "slowed:\n"
                                            << slow.standardOutput;
    // The block is under way: the state compared holds a move.
    EXPECT_NE(ScriptedPlaces(fastStates[0]), ScriptedPlaces(fastStates[1])) << fast.standardOutput;
}

TEST(Game, RunsInAnXServerWindow)
{
    if (!fs::exists("/usr/bin/xvfb-run"))
    {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const ProgramRun run =
        RunProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 640x360x24", (BinDir() / "pellow").string()},
                   // EGL on X as headless: GLX would unload Mesa's rasteriser at exit with allocations of its
                   // own outstanding, which the leak checker of the sanitizer build cannot tell from ours.
                   {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_X11_FORCE_EGL=1", "SDL_AUDIODRIVER=dummy",
                    "KIV_QUIT_AFTER_FRAMES=4"},
                   Scratch("xvfb"));
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    // Borderless over the whole screen, whatever size the window was made at.
    EXPECT_NE(run.standardOutput.find("Engine started: window 640x360"), std::string::npos)
        << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("Frame loop ended after 4 frames"), std::string::npos)
        << run.standardOutput;
}

// "ovlevel" names a level folder: the game starts in that level, its name taken from the folder's last part.
TEST(Game, CommandLineLevelStartsThere)
{
    struct Case
    {
        std::string argument;
        std::string level;
    };
    const std::string levels = (BinDir() / "Assets" / "Levels").string();
    const std::vector<Case> cases = {
        {"ovlevel=" + levels + "/lvhub", "lvhub"},
        {"ovlevel=" + levels + "\\lv02", "lv02"},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run =
            RunProgram(BinDir() / "pellow", {c.argument}, With(Headless, "KIV_QUIT_AFTER_FRAMES=3"),
                       Scratch("ovlevel-" + c.level));
        EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
        EXPECT_NE(run.standardOutput.find("Game started in level " + c.level), std::string::npos)
            << run.standardOutput;
    }
}

// The hub as a player sees it at start: under an X server at 640x360, the game started in the hub is
// photographed while its level runs, and the picture is compared with the reference. The game runs with a
// fixed frame time, which also fixes its random choices (the cloud cards' start angles on the horizon), and
// its input script pauses it (Escape) at frame 150, once the camera has settled: from then on the world
// stands still, so a dump shows that frame's world however many frames the machine has drawn since. Escape
// also frees the captured mouse, whose jump to the window's centre turns no camera: the picture is the
// settled view. The
// screen is dumped at two later frames, each found by its log line, and both must match.
TEST(Game, HubSeenFromTheGameCameraUnderAnXServer)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xwd"))
    {
        GTEST_SKIP() << "xvfb-run or xwd is not installed";
    }
    const fs::path folder = Scratch("xvfb-hub");
    WriteFile(folder / "pause.txt", "150 key down Escape\n152 key up Escape\n");
    const std::vector<int> shots = {180, 240};
    const std::string game = (BinDir() / "pellow").string();
    const std::string level = "ovlevel=" + (BinDir() / "Assets/Levels/lvhub").string();
    // Each wait ends when the line is there, or when the game has ended; then the game is asked to close.
    const std::string log = (folder / "game.txt").string();
    std::string script = "'" + game + "' '" + level + "' > '" + log + "' 2>&1 & pid=$!\n";
    for (const int shot : shots)
    {
        script += "until grep -q 'State at frame " + std::to_string(shot) + " in lvhub' '" + log +
                  "'; do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
                  "xwd -root -silent -out '" +
                  (folder / ("hub" + std::to_string(shot) + ".xwd")).string() + "'\n";
    }
    script += "kill -TERM $pid; wait $pid; status=$?\ncat '" + log + "'\nexit $status\n";
    const ProgramRun run =
        RunProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 640x360x24", "/bin/sh", "-c", script},
                   {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_X11_FORCE_EGL=1", "SDL_AUDIODRIVER=dummy",
                    "KIV_FIXED_FRAME_TIME=0.0333", "KIV_REPORT_EVERY_FRAMES=30",
                    "KIV_INPUT_SCRIPT=" + (folder / "pause.txt").string()},
                   folder / "run");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Game started in level lvhub"), std::string::npos)
        << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("Level lvhub running"), std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("Sounds: 40 of 40 bound, music playing"), std::string::npos)
        << run.standardOutput;

    // The software rasteriser is deterministic; the tolerance covers small differences between its versions.
    // When references are being rewritten, the last dump is the one written.
    for (const int shot : shots)
    {
        XwdImage image;
        std::string error;
        ASSERT_TRUE(ReadXwd(folder / ("hub" + std::to_string(shot) + ".xwd"), image, error)) << error;
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 360u);
        EXPECT_TRUE(RenderTest::MatchesReferenceImage(image.rgba, image.width, image.height, "hub_640x360", 6,
                                                      0.01, "tests/game/reference"))
            << "the dump at frame " << shot;
    }
}

TEST(Game, UnusableLevelListEndsStartUpSilently)
{
    struct Case
    {
        const char* name;
        const char* levels;  // null: no file at all
    };
    const std::vector<Case> cases = {
        {"missing", nullptr},
        {"not-json", "{\"Levels\": ["},
        {"root-array", "[\"lvhub\"]"},
        {"negative-start-index", "{\"Levels\": [\"lvhub\"], \"DebugStartIndex\": -1}"},
        {"no-start-index", "{\"Levels\": [\"lvhub\"]}"},
        {"levels-not-array", "{\"Levels\": \"lvhub\", \"DebugStartIndex\": 0}"},
    };
    for (const Case& c : cases)
    {
        const fs::path folder = Scratch(std::string("levels-") + c.name);
        fs::create_directories(folder / "Assets");
        if (c.levels != nullptr)
        {
            WriteFile(folder / "Assets/Configuration/Levels.json", c.levels);
        }
        const ProgramRun run = RunProgram(PlaceExecutable(folder), {}, Headless, folder / "output");
        EXPECT_EQ(run.exitCode, ExitFailure) << c.name;
        EXPECT_EQ(run.standardOutput, "") << c.name;
        EXPECT_EQ(run.standardError, "") << c.name;
    }
}

TEST(Game, ValidLevelListInItsOwnAssetRootStarts)
{
    const fs::path folder = Scratch("levels-valid");
    WriteFile(folder / "Assets/Configuration/Levels.json",
              "{\"Levels\": [\"lvhub\", 7], \"DebugStartIndex\": 0}");
    // The renderer needs its built-in shaders.
    fs::create_directory_symlink(BinDir() / "Assets" / "Shaders", folder / "Assets" / "Shaders");
    const ProgramRun run =
        RunProgram(PlaceExecutable(folder), {}, With(Headless, "KIV_QUIT_AFTER_FRAMES=1"), folder / "output");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Frame loop ended after 1 frames"), std::string::npos)
        << run.standardOutput;
}

// An input script with more events in one frame than SDL's queue holds (65,535): what the queue cannot take
// follows in the next frame, so that the quit at the end of the first frame's 70,000 key events still ends
// the run, before the frame limit does.
TEST(Game, AQuitAfterMoreEventsThanSdlsQueueHoldsStillEndsTheRun)
{
    const fs::path folder = Scratch("script-queue-full");
    WriteFile(folder / "Assets/Configuration/Levels.json",
              "{\"Levels\": [\"lvhub\"], \"DebugStartIndex\": 0}");
    fs::create_directory_symlink(BinDir() / "Assets" / "Shaders", folder / "Assets" / "Shaders");
    std::string script;
    for (int i = 0; i < 35000; ++i)
    {
        script += "1 key down A\n1 key up A\n";
    }
    script += "1 quit\n";
    WriteFile(folder / "script.txt", script);
    const ProgramRun run = RunProgram(PlaceExecutable(folder), {},
                                      With(With(Headless, "KIV_QUIT_AFTER_FRAMES=60"),
                                           "KIV_INPUT_SCRIPT=" + (folder / "script.txt").string()),
                                      folder / "output");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Input script: SDL's event queue took "), std::string::npos)
        << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("Frame loop ended after 2 frames"), std::string::npos)
        << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("Quitting after"), std::string::npos) << run.standardOutput;
}

// A built-in shader missing from the folder ends start-up with -1, and the report names its file.
TEST(Game, AMissingBuiltInShaderEndsStartUpNamingItsFile)
{
    const fs::path folder = Scratch("shader-missing");
    WriteFile(folder / "Assets/Configuration/Levels.json",
              "{\"Levels\": [\"lvhub\"], \"DebugStartIndex\": 0}");
    CopyBuiltInShadersBut("FXAA_PS.cso", folder);
    const ProgramRun run = RunProgram(PlaceExecutable(folder), {}, Headless, folder / "output");
    EXPECT_EQ(run.exitCode, ExitFailure);
    EXPECT_NE(
        run.standardError.find("Unhandled exception: built-in shader \"Shaders/FXAA_PS.cso\" is missing or "
                               "was refused; the renderer cannot start without it"),
        std::string::npos)
        << run.standardError;
    EXPECT_EQ(run.standardOutput.find("Engine started"), std::string::npos) << run.standardOutput;
}

// A built-in shader the renderer cannot take ends start-up with -1, and the log names the shader and says
// why: a container whose code does not translate (a cbuffer that std140 cannot hold), and bytes that are not
// a container at all (refused as the folder is loaded, before the look-up fails).
TEST(Game, ARefusedBuiltInShaderIsNamedInTheLogWithTheReason)
{
    std::ifstream reproducer(fs::path(std::getenv("KIV_SOURCE_DIR")) /
                                 "fuzz/reproducers/container_precheck/cbuffer-float3-after-float.cso",
                             std::ios::binary);
    ASSERT_TRUE(reproducer);
    const std::string untranslatable{std::istreambuf_iterator<char>(reproducer), {}};
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> logged;  // in the standard output, in this order
    };
    const std::vector<Case> cases = {
        {"untranslatable", untranslatable, {"Pipeline ", ": shader FXAA_PS refused: ", "std140"}},
        {"not-a-container",
         "not a shader",
         {"Shader \"Shaders/FXAA_PS.cso\" refused: not a compiled shader"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = Scratch(std::string("shader-refused-") + c.name);
        WriteFile(folder / "Assets/Configuration/Levels.json",
                  "{\"Levels\": [\"lvhub\"], \"DebugStartIndex\": 0}");
        CopyBuiltInShadersBut("FXAA_PS.cso", folder);
        WriteFile(folder / "Assets/Shaders/FXAA_PS.cso", c.bytes);
        const ProgramRun run = RunProgram(PlaceExecutable(folder), {}, Headless, folder / "output");
        EXPECT_EQ(run.exitCode, ExitFailure);
        std::size_t at = 0;
        for (const std::string& part : c.logged)
        {
            at = run.standardOutput.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << " in:\n" << run.standardOutput << run.standardError;
        }
        EXPECT_EQ(run.standardOutput.find(" refused: ", run.standardOutput.find(" refused: ") + 1),
                  std::string::npos)
            << "once:\n"
            << run.standardOutput;
        EXPECT_EQ(run.standardOutput.find("Engine started"), std::string::npos);
    }
}

// Test runs' variables whose values cannot be used among them.
TEST(Game, ExceptionEscapingStartUpIsReportedOnStandardError)
{
    struct Case
    {
        const char* variable;
        const char* report;
    };
    const std::vector<Case> cases = {
        {"KIV_QUIT_AFTER_FRAMES=soon", "Unhandled exception: stoull"},
        {"KIV_HOLD_LOAD_AT_ACTOR=0",
         "Unhandled exception: KIV_HOLD_LOAD_AT_ACTOR must be a whole number from 1"},
        {"KIV_HOLD_LOAD_AT_ACTOR=3rd",
         "Unhandled exception: KIV_HOLD_LOAD_AT_ACTOR must be a whole number from 1"},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run =
            RunProgram(BinDir() / "pellow", {}, With(Headless, c.variable), Scratch("exception"));
        EXPECT_EQ(run.exitCode, ExitFailure) << c.variable;
        EXPECT_NE(run.standardError.find(c.report), std::string::npos) << c.variable << "\n"
                                                                       << run.standardError;
        EXPECT_EQ(run.standardOutput.find("Engine started"), std::string::npos) << run.standardOutput;
    }
}
// An asset root beside a placed executable: a copy of the staged one in which the given file is cut to half
// its length.
void StageWithAFileCutInHalf(const fs::path& folder, const fs::path& file)
{
    const fs::path staged = BinDir() / "Assets";
    fs::copy(staged, folder / "Assets", fs::copy_options::recursive);
    std::ifstream whole(staged / file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    WriteFile(folder / "Assets" / file, bytes.substr(0, bytes.size() / 2));
}

// The particles' compiled pixel shader, made unusable in the asset root beside the placed executable: the
// start meets it twice, in start-up's pass over the compiled-shader folder and in the first level's load (the
// menu level's sparks), and each later load of the menu level meets it again. Beside it, textures that
// start-up reads as links: two to one file that is no DDS file, one to an empty file (textures the menu does
// not draw, so that the run costs what it did). Returns the shader's line, then the textures' lines: each
// must name its file by its own content path, never by the file a link leads to.
std::vector<std::string> DamageWhatTheStartReads(const fs::path& folder)
{
    const fs::path assets = folder / "Assets";
    WriteFile(assets / "Shaders/Particle_PS.cso", "not a shader");
    WriteFile(assets / "Textures/T_NotADds.dds", std::string(200, '\x7f'));
    WriteFile(assets / "Textures/T_Empty.dds", "");
    std::vector<std::string> lines = {
        "Shader \"Shaders/Particle_PS.cso\" refused: not a compiled shader (format tag missing)\n"};
    const std::pair<const char*, const char*> links[] = {
        {"Textures/VFX/T_VFX_SpeedLines_Packed.dds", "../T_NotADds.dds"},
        {"VFX/Textures/T_VFX_Erosion.dds", "../../Textures/T_NotADds.dds"},
        {"Textures/T_EN_Cubemap_03.dds", "T_Empty.dds"},
    };
    for (const auto& [link, target] : links)
    {
        fs::remove(assets / link);
        fs::create_symlink(target, assets / link);
        // Appended, not put together with operator+ from a literal: GCC 12 at -O3 takes the insert at the
        // front of the temporary for an overlapping copy (-Wrestrict).
        std::string line = "Texture \"";
        line.append(link).append("\" refused: ");
        line.append(fs::path(target).filename() == "T_Empty.dds"
                        ? "it is empty\n"
                        : "not a DDS file, or shorter than its header (0x80004005)\n");
        lines.push_back(std::move(line));
    }
    return lines;
}

// A new game from the start menu whose hub names a damaged material: the hub cannot be built, the log names
// the file, and the player is taken from the loading page back to the start menu over the menu level, where
// the intro video that the new game started does not go on playing (a fixed frame time holds each frame
// until its load is done, so the frames are the same on any machine; the run lasts past the intro's end).
// The start goes on without the files of DamageWhatTheStartReads and names each once before the hub's load,
// by its own path (start-up and the first level's load named the shader twice, and the links by the file they
// lead to); the menu level's load after the hub's names the shader once more.
TEST(Game, ANewGameWhoseLevelCannotBeBuiltReturnsToTheStartMenu)
{
    const fs::path folder = Scratch("damaged-new-game");
    StageWithAFileCutInHalf(folder, "Materials/M_Grass.json");
    const std::vector<std::string> damaged = DamageWhatTheStartReads(folder);
    // Any key shows the start menu; the click is on "New game" in the offscreen 1024 x 768 window.
    WriteFile(folder / "new-game.txt",
              "130 key down Q\n132 key up Q\n200 motion 512 372 1 1\n201 button down left 512 372\n"
              "203 button up left 512 372\n");
    const ProgramRun run =
        RunProgram(PlaceExecutable(folder), {},
                   {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KIV_FIXED_FRAME_TIME=0.0333",
                    "KIV_RENDER_SCALE=0.25", "KIV_QUIT_AFTER_FRAMES=400",
                    "KIV_INPUT_SCRIPT=" + (folder / "new-game.txt").string()},
                   folder / "output");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    const std::string& log = run.standardOutput;
    const auto at = [&log](const std::string& text, std::size_t from = 0) { return log.find(text, from); };
    const std::size_t refused =
        at("Material \"Materials/M_Grass.json\" refused: [json.exception.parse_error");
    const std::size_t failed = at("Loading level lvhub failed: ");
    const std::size_t back = at("Level lvhub could not be loaded: back to the start menu");
    ASSERT_NE(refused, std::string::npos) << log;
    ASSERT_NE(failed, std::string::npos) << log;
    ASSERT_NE(back, std::string::npos) << log;
    EXPECT_NE(at("; files refused: Materials/M_Grass.json", failed), std::string::npos) << log;
    EXPECT_LT(at("Interface page 2"), failed) << log;
    // The loading page is left for the start page, and the menu level runs behind it.
    const std::size_t startPage = at("Interface page 0", back);
    ASSERT_NE(startPage, std::string::npos) << log;
    EXPECT_EQ(log.rfind("Interface page "), log.rfind("Interface page 0")) << log;
    EXPECT_NE(at("Level lvmenu running", back), std::string::npos) << log;
    EXPECT_EQ(at("Level lvhub running"), std::string::npos) << log;
    // The intro began with the new game and is stopped with it: it does not play to its end over the menu.
    EXPECT_LT(at("Video Intro started"), failed) << log;
    EXPECT_NE(at("Video Intro stopped", back), std::string::npos) << log;
    EXPECT_EQ(at("Video Intro ended"), std::string::npos) << log;

    const std::size_t hubLoad = at("Loading level lvhub");
    const std::size_t menuLoad = at("Loading level lvmenu", back);
    ASSERT_LT(hubLoad, failed) << log;
    ASSERT_NE(menuLoad, std::string::npos) << log;
    for (const std::string& line : damaged)
    {
        EXPECT_EQ(KivTest::Occurrences(log, line, 0, hubLoad), 1u) << "in the start: " << line << log;
    }
    EXPECT_EQ(KivTest::Occurrences(log, damaged.front(), menuLoad, log.size()), 1u)
        << "in the menu level's later load: " << damaged.front() << log;
    EXPECT_EQ(at("T_NotADds.dds"), std::string::npos) << log;
    EXPECT_EQ(at("T_Empty.dds"), std::string::npos) << log;
}

// Started in the same damaged level, start-up ends with -1 and its report names the file.
TEST(Game, ALevelThatCannotBeBuiltAtStartUpNamesTheFile)
{
    const fs::path folder = Scratch("damaged-ovlevel");
    StageWithAFileCutInHalf(folder, "Materials/M_Grass.json");
    const ProgramRun run =
        RunProgram(PlaceExecutable(folder), {"ovlevel=" + (folder / "Assets/Levels/lvhub").string()},
                   Headless, folder / "output");
    EXPECT_EQ(run.exitCode, ExitFailure);
    EXPECT_NE(run.standardError.find(
                  "Unhandled exception: Loading level lvhub failed: [json.exception.parse_error"),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("; files refused: Materials/M_Grass.json"), std::string::npos)
        << run.standardError;
    EXPECT_EQ(run.standardOutput.find("Engine started"), std::string::npos) << run.standardOutput;
}
}  // namespace
