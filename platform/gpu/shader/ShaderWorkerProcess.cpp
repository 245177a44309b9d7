/*
 * Starts one child program at a time, exchanges frames with it over a socket pair and gathers its
 * standard error through a pipe. Start makes both channels and fills pid_, owner_, socket_ and
 * errors_; Send and Receive work on them and read the error pipe while they wait. Stop kills and
 * reaps the child, reads the rest of the pipe and closes everything, so ErrorLine still has its
 * text afterwards, until the next successful Start clears it. Comparing owner_ with getpid keeps a
 * forked copy from waiting for or killing its parent's child.
 */
#include "platform/gpu/shader/ShaderWorkerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace Kiv::GpuShader
{
namespace
{

namespace fs = std::filesystem;

constexpr const char* ProgramName = "kiv_shader_worker";
// The worker's end of the socket: the descriptor after the standard three.
constexpr int WorkerChannelFd = 3;
// Descriptors of ours are moved at least this high before the spawn, so its dup2 actions onto 2 and 3
// cannot overwrite one of them with the other.
constexpr int HighFd = 10;
// Of the worker's standard error, this much is kept for the message of a failed compile.
constexpr size_t KeptErrorBytes = 4096;
constexpr size_t ErrorLineLength = 200;
// How often a wait reads the worker's resident memory.
constexpr std::chrono::milliseconds MemoryCheckInterval(50);

std::string SystemError(const char* what, int error)
{
    return std::string(what) + ": " + std::system_category().message(error);
}

// The copy takes the lowest free number from HighFd up: a pair that came as 3 and 4 becomes, say,
// 10 and 11. Close-on-exec has to be asked for again, since a plain duplicate would lose it.
int MoveHigh(int fd)
{
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, HighFd);
    ::close(fd);
    return moved;
}

bool IsProgram(const fs::path& path)
{
    std::error_code error;
    // A directory can pass the X_OK test too, hence the check for a regular file. The error_code
    // overload turns a missing path into false instead of an exception.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

void MakeNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Takes the raw status of waitpid: 512 is an exit with code 2, 11 a death by signal 11.
std::string DescribeEnd(int status)
{
    if (WIFSIGNALED(status))
    {
        const int signal = WTERMSIG(status);
        // Gives the name without its SIG prefix ("SEGV"), or null for a number it does not know.
        const char* name = ::sigabbrev_np(signal);
        return "crashed (signal " + std::to_string(signal) + (name ? std::string(", SIG") + name : "") + ")";
    }
    if (WIFEXITED(status))
    {
        return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    }
    return "ended";
}

// The first line of the text with a letter in it (a sanitizer report starts with a rule of '='), cut short.
std::string FirstLine(const std::string& text)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then lands past the end
        // and the loop stops.
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        {
            return line.substr(0, ErrorLineLength);
        }
        start = end + 1;
    }
    return {};
}

int RemainingMilliseconds(ShaderWorkerProcess::Clock::time_point until)
{
    // Rounded up, so that 0.3 ms left becomes 1 and not 0, which would make poll return at once
    // and the caller spin. A passed deadline gives 0. The cap of an hour keeps the value within an
    // int; callers loop, so a longer wait just takes several polls.
    const auto left = until - ShaderWorkerProcess::Clock::now();
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<long long>(milliseconds, 0, 60 * 60 * 1000));
}

}  // namespace

ShaderWorkerProcess::~ShaderWorkerProcess()
{
    Stop();
}

std::string ShaderWorkerProcess::FindProgram()
{
    std::error_code error;
    // The link names the running executable whatever the working directory or argv[0]; if it
    // cannot be read, only the built-in path is tried.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error && IsProgram(self.parent_path() / ProgramName))
    {
        return (self.parent_path() / ProgramName).string();
    }
#ifdef KIV_SHADER_WORKER_PATH
    if (IsProgram(KIV_SHADER_WORKER_PATH))
    {
        return KIV_SHADER_WORKER_PATH;
    }
#endif
    return {};
}

bool ShaderWorkerProcess::Running()
{
    if (pid_ < 0)
    {
        return false;
    }
    if (owner_ != ::getpid())
    {
        // A forked copy holds its parent's descriptors but not its child: it leaves both alone.
        CloseDescriptors();
        pid_ = -1;
        return false;
    }
    int status = 0;
    // With WNOHANG a running child gives 0. A result equal to pid_ means the child has just been
    // reaped, so its number may be reused and must be forgotten here.
    if (::waitpid(pid_, &status, WNOHANG) == pid_)
    {
        // Ended between compiles (killed from outside): no compile was lost, a new worker takes over.
        CloseDescriptors();
        pid_ = -1;
        return false;
    }
    return true;
}

bool ShaderWorkerProcess::Start(std::string* error)
{
    // Ends an earlier worker first, since its pid and descriptors are overwritten below.
    Stop();
    const std::string program = FindProgram();
    if (program.empty())
    {
        *error = std::string(ProgramName) + " is not beside this program";
#ifdef KIV_SHADER_WORKER_PATH
        *error += std::string(" nor at ") + KIV_SHADER_WORKER_PATH;
#endif
        return false;
    }
    int pair[2];
    // Close-on-exec from the start keeps a program that another thread starts from inheriting the
    // worker's end; a stray copy of it would hide the end of the stream from Receive.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        *error = SystemError("socketpair", errno);
        return false;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
    {
        *error = SystemError("pipe2", errno);
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    const int socket = MoveHigh(pair[0]);
    const int workerSocket = MoveHigh(pair[1]);
    const int errors = MoveHigh(pipe[0]);
    const int workerErrors = MoveHigh(pipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child. The copies made by dup2 lose close-on-exec and
    // so survive the exec; the closing of everything from descriptor 4 up has to come last,
    // because the sources of both copies lie there.
    posix_spawn_file_actions_adddup2(&actions, workerErrors, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, workerSocket, WorkerChannelFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors this process opened without close-on-exec (another thread's pipe to a program it starts)
    // are not the worker's to hold open.
    posix_spawn_file_actions_addclosefrom_np(&actions, WorkerChannelFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals pass through an exec, so the worker would otherwise start with
    // whatever the calling thread had blocked or the process had ignored.
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    // The result is the error number itself, not errno. Our copies of the worker's ends are closed
    // whether or not it started: while we held them, the worker's end would never show as end of
    // stream.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(workerSocket);
    ::close(workerErrors);
    if (spawned != 0)
    {
        ::close(socket);
        ::close(errors);
        *error = SystemError(program.c_str(), spawned);
        return false;
    }
    // Only our ends become non-blocking; the worker's are separate open files and stay blocking.
    MakeNonBlocking(socket);
    MakeNonBlocking(errors);
    pid_ = pid;
    owner_ = ::getpid();
    socket_ = socket;
    errors_ = errors;
    errorText_.clear();
    // Half a frame left from an earlier worker must not be joined to the first bytes of this one.
    frames_ = ShaderWorkerFrames();
    return true;
}

bool ShaderWorkerProcess::Send(const std::vector<uint8_t>& frame, Clock::time_point deadline)
{
    size_t sent = 0;
    while (sent < frame.size())
    {
        // MSG_NOSIGNAL: a worker that has gone is an error here, not a SIGPIPE that ends the caller.
        const ssize_t count =
            ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        // The socket may take only part of the frame; the loop goes on from there.
        if (count > 0)
        {
            sent += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        {
            return false;
        }
        // The deadline counts only once the socket is full: a frame that fits is sent even if the
        // time has passed.
        const int timeout = RemainingMilliseconds(deadline);
        if (timeout <= 0)
        {
            return false;
        }
        // A worker blocked on a full standard error would never read: its errors are read meanwhile.
        pollfd watched[2] = {{socket_, POLLOUT, 0}, {errors_, POLLIN, 0}};
        ::poll(watched, 2, timeout);
        // Any event counts, a hang-up included: DrainErrors then closes the pipe and sets errors_
        // to -1, which poll ignores. Otherwise the hang-up would end every later poll at once.
        if (watched[1].revents != 0)
        {
            DrainErrors();
        }
    }
    return true;
}

ShaderWorkerProcess::Wait ShaderWorkerProcess::Receive(WorkerFrame* frame, Clock::time_point deadline,
                                                       size_t memoryLimit)
{
    Clock::time_point memoryCheck = Clock::now() + MemoryCheckInterval;
    while (true)
    {
        // Buffered bytes come first, since one read can bring several frames; a frame already here
        // is returned even past the deadline.
        switch (frames_.Take(frame))
        {
            case ShaderWorkerFrames::Next::Frame:
                return Wait::Frame;
            case ShaderWorkerFrames::Next::Broken:
                return Wait::Broken;
            case ShaderWorkerFrames::Next::NeedMore:
                break;
        }
        const Clock::time_point now = Clock::now();
        // The first check comes one interval after the call, so a quick answer costs no read of
        // /proc.
        if (memoryLimit > 0 && now >= memoryCheck)
        {
            if (OverMemoryLimit(memoryLimit))
            {
                return Wait::OverMemory;
            }
            memoryCheck = now + MemoryCheckInterval;
        }
        if (now >= deadline)
        {
            return Wait::TimedOut;
        }
        // Sleeps to the nearer of the two times: with 10 s to the deadline and 20 ms to the next
        // memory check, it waits 20 ms.
        const int timeout =
            RemainingMilliseconds(memoryLimit > 0 ? std::min(deadline, memoryCheck) : deadline);
        pollfd watched[2] = {{socket_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (::poll(watched, 2, timeout) <= 0)
        {
            continue;  // the time passed, or a signal came
        }
        if (watched[1].revents != 0)
        {
            DrainErrors();
        }
        if (watched[0].revents == 0)
        {
            continue;
        }
        uint8_t buffer[65536];
        // Zero means the worker's end is closed, which shows only after the bytes sent before it
        // have been read.
        const ssize_t count = ::recv(socket_, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count > 0)
        {
            frames_.Append(buffer, static_cast<size_t>(count));
        }
        else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            return Wait::Ended;
        }
    }
}

std::string ShaderWorkerProcess::Stop()
{
    // Without a child of our own there is nothing to kill or reap, and the empty text says so.
    if (pid_ < 0 || owner_ != ::getpid())
    {
        CloseDescriptors();
        pid_ = -1;
        return {};
    }
    // A worker that has ended keeps the status it ended with; one that still runs is killed.
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t waited = -1;
    do
    {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    // Only now is the worker's last output sure to be in the pipe, and closing the descriptors
    // would lose it.
    DrainErrors();
    CloseDescriptors();
    return waited > 0 ? DescribeEnd(status) : "ended";
}

std::string ShaderWorkerProcess::ErrorLine() const
{
    return FirstLine(errorText_);
}

void ShaderWorkerProcess::DrainErrors()
{
    char buffer[4096];
    while (errors_ >= 0)
    {
        const ssize_t count = ::read(errors_, buffer, sizeof(buffer));
        if (count > 0)
        {
            // Text beyond the limit is still read, then dropped, so the pipe keeps emptying: with
            // 4000 bytes kept and 500 new ones, 96 are added.
            const size_t room = KeptErrorBytes - std::min(KeptErrorBytes, errorText_.size());
            errorText_.append(buffer, std::min(room, static_cast<size_t>(count)));
            continue;
        }
        // Any other error, such as an empty pipe, falls through to the return and leaves the pipe
        // open.
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count == 0)
        {
            ::close(errors_);  // the worker has ended: nothing more will come
            errors_ = -1;
        }
        return;
    }
}

// Reads the second number of statm, the resident pages. With 4096-byte pages, 262144 of them are 1
// GiB, which does not yet exceed a limit of 1 GiB. A failed read counts as within the limit; the
// wait itself then notices a worker that has ended.
bool ShaderWorkerProcess::OverMemoryLimit(size_t memoryLimit) const
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/statm", static_cast<int>(pid_));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    char text[128] = {};
    const ssize_t count = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    if (count <= 0 || std::sscanf(text, "%llu %llu", &pages, &resident) != 2)
    {
        return false;
    }
    return resident * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)) > memoryLimit;
}

// May be called repeatedly: closed descriptors are -1 and are skipped.
void ShaderWorkerProcess::CloseDescriptors()
{
    if (socket_ >= 0)
    {
        ::close(socket_);
        socket_ = -1;
    }
    if (errors_ >= 0)
    {
        ::close(errors_);
        errors_ = -1;
    }
    frames_ = ShaderWorkerFrames();
}

}  // namespace Kiv::GpuShader
