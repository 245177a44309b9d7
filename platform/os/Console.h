#pragma once

namespace Kiv::Platform
{
// True when standard output is a terminal, so coloured log lines make sense there.
bool StdoutIsConsole();
}  // namespace Kiv::Platform
