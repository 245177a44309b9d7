/*
 * Turns one log record into a single newline-terminated line, with the severity as a
 * five-character column so the text after it stays aligned.
 */
#include "engine/core/BraskLogFormatter.h"

#include <fmt/format.h>

namespace plog
{
std::string_view BraskLogFormatter::SeverityName(int severity)
{
    switch (severity)
    {
        case 1:
            return "FATAL";
        case 2:
            return "ERROR";
        case 3:
            return "WARN ";
        case 4:
            return "INFO ";
        case 5:
            return "DEBUG";
        case 6:
            return "VERB ";
        default:
            return "NONE ";
    }
}

std::string BraskLogFormatter::format(const Record& r)
{
    // Zero padding sets a minimum width: 9, 5, 3 and 7 print as 09:05:03.007.
    return fmt::format("{:02}:{:02}:{:02}.{:03} {} [{} ({}, {})] {}\n", r.hour, r.minute, r.second,
                       r.millisecond, SeverityName(r.severity), r.function, r.file, r.line, r.message);
}
}  // namespace plog
