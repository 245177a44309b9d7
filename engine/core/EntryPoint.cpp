/*
 * Takes the process from its raw arguments to a finished engine run and turns the outcome into an
 * exit code. The argument table is stored before the environment is made, so everything started
 * later can read it.
 */
#include "engine/core/EntryPoint.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "platform/os/ExecutablePath.h"
#include "platform/os/FatalError.h"
#include "platform/os/HeapRetention.h"

namespace Kiv
{
int RunProgram(int argc, char** argv, const std::function<std::unique_ptr<Environment>()>& makeEnvironment)
{
    Platform::KeepFreedMemory();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
    {
        arguments.emplace_back(argv[i]);
    }
    if (arguments.empty())
    {
        // With no arguments the table holds the executable's path as key and value.
        std::string self = Platform::ExecutablePath().string();
        // argc may be 0, so it is checked before argv[0] stands in for an empty path.
        if (self.empty() && argc > 0)
        {
            self = argv[0];
        }
        arguments.push_back(std::move(self));
    }
    CommandLine::Set(CommandLine::Parse(arguments));

    try
    {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        InitializeLogging();
        Engine& engine = Engine::GetInstance();
        // Must precede Initialize, which returns false when the engine holds no environment.
        engine.SetEnvironment(makeEnvironment());
        if (!engine.Initialize(nullptr, false))
        {
            return -1;
        }
        return engine.Run();
    }
    catch (const std::exception& exception)
    {
        // Initialize throws for a fixed frame time of 0, for example, and that message is reported
        // here.
        Platform::ReportFatalError("Unhandled exception", exception.what());
        return -1;
    }
}
}  // namespace Kiv
