#pragma once
#include <functional>
#include <memory>

#include "engine/core/Environment.h"

namespace Kiv
{
// The program's entry: fills the command-line table from argv (argv[0] alone when there are no
// arguments), seeds rand, sets up logging, hands the environment to the engine, initialises and runs it.
// Returns the process exit code: the loop's result, -1 when start-up fails (silently), -1 with a report
// when a standard exception escapes.
int RunProgram(int argc, char** argv, const std::function<std::unique_ptr<Environment>()>& makeEnvironment);
}  // namespace Kiv
