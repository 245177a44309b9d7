/*
 * Starts a program as a child process with its output streams sent to files, waits for it to end,
 * and reads those files back into the result together with an exit code. Scratch folders come from
 * a separate path: creating one also records it in a list guarded by a mutex, and a GoogleTest
 * listener empties that list when a test ends, deleting or keeping the folders by the test's
 * result. A folder therefore has to be made while the test that uses it is running.
 */
#include "ProgramRun.h"

#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

extern char** environ;

namespace
{
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Cuts at the first "=", so "A=b=c" gives "A"; an entry without "=" is returned whole.
std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The scratch folders made since the last test ended: removed when that test passed, named when it failed.
class ScratchFolders : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& test) override
    {
        std::vector<std::filesystem::path> folders;
        {
            std::lock_guard lock(mutex);
            // Taking the list under the lock leaves it empty for the next test and lets the slow
            // deletion run unlocked.
            folders.swap(made);
        }
        for (const std::filesystem::path& folder : folders)
        {
            if (test.result()->Failed())
            {
                std::printf("%s.%s failed: its files are kept in %s\n", test.test_suite_name(), test.name(),
                            folder.c_str());
                continue;
            }
            // With an error code, a failed removal leaves the folder behind instead of throwing
            // out of the listener.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        std::fflush(stdout);
    }

    std::mutex mutex;
    std::vector<std::filesystem::path> made;
};

// Owned by GoogleTest's listener list from the program's start.
ScratchFolders& scratchFolders = []() -> ScratchFolders&
{
    auto* listener = new ScratchFolders;
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    return *listener;
}();
}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::filesystem::path& scratch,
                      const std::function<void(pid_t, const std::filesystem::path&)>& whileRunning)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        bool replaced = false;
        for (const std::string& extra : environment)
        {
            // Whole names are compared, so an extra "PATH=x" drops the inherited "PATH" but not
            // "PATH_INFO".
            replaced = replaced || NameOf(extra) == NameOf(text);
        }
        if (!replaced)
        {
            variables.push_back(text);
        }
    }
    variables.insert(variables.end(), environment.begin(), environment.end());

    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once the vector is complete: a later insertion could move the
    // strings and leave them dangling.
    for (std::string& text : argumentTexts)
    {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : variables)
    {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    // The folder must exist before the spawn, since the redirections open their files there.
    std::filesystem::create_directories(scratch);
    const std::filesystem::path outPath = scratch / "stdout.txt";
    const std::filesystem::path errPath = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    ProgramRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself; on this path exitCode keeps its initial -1.
    if (spawned != 0)
    {
        run.standardError =
            "spawn of " + program.string() + " failed: " + std::string(std::strerror(spawned));
        return run;
    }
    // The child is not yet reaped, so its process id stays valid here even if it has already
    // ended.
    if (whileRunning)
    {
        whileRunning(pid, outPath);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus its number, as shells do: SIGABRT, 6, gives 134.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.standardOutput = ReadAll(outPath);
    run.standardError = ReadAll(errPath);
    return run;
}

std::string Ending(const ProgramRun& run, std::size_t lines)
{
    const auto last = [lines](const std::string& text)
    {
        std::size_t start = text.size();
        // A final line break ends the last line rather than starting an empty one.
        if (start > 0 && text[start - 1] == '\n')
        {
            --start;
        }
        for (std::size_t line = 0; line < lines; ++line)
        {
            // Each pass steps back one line break: for "one\ntwo\nthree\n" and 2 lines, start goes
            // from 13 to 7 to 3, and the text from 4 on is kept. At 0 the search is skipped, as
            // start - 1 would wrap round.
            const std::size_t lineBreak = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
            if (lineBreak == std::string::npos)
            {
                return text;
            }
            start = lineBreak;
        }
        return text.substr(start + 1);
    };
    return "exit code " + std::to_string(run.exitCode) + "; the output's last lines:\n" +
           last(run.standardOutput) + "\nthe error output's last lines:\n" + last(run.standardError) +
           "\nthe whole output:\n";
}

std::filesystem::path BinDir()
{
    const char* dir = std::getenv("KIV_BIN_DIR");
    // When the variable is unset the path is empty, and Scratch then works below the current
    // directory.
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
}

std::filesystem::path Scratch(const std::string& name)
{
    const std::filesystem::path root = BinDir().parent_path() / "tests" / "game-runs";
    std::filesystem::create_directories(root);
    std::string pattern = (root / (name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
    {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    std::lock_guard lock(scratchFolders.mutex);
    scratchFolders.made.emplace_back(pattern);
    return scratchFolders.made.back();
}
