/*
 * Counts only isatty's answer of 1 as a terminal.
 */
#include "platform/os/Console.h"

#include <unistd.h>

namespace Kiv::Platform
{
bool StdoutIsConsole()
{
    return isatty(STDOUT_FILENO) == 1;
}
}  // namespace Kiv::Platform
