#pragma once
#include <string>
#include <string_view>

namespace plog
{
// The program's log line: "HH:MM:SS.mmm SEVER [function (file, line)] message\n".
class BraskLogFormatter
{
public:
    struct Record
    {
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int severity = 0;  // 1 fatal, 2 error, 3 warning, 4 info, 5 debug, 6 verbose
        std::string_view function;
        std::string_view file;
        int line = 0;
        std::string_view message;
    };

    static std::string format(const Record& record);

    // The five-column severity name: "FATAL", "ERROR", "WARN ", "INFO ", "DEBUG", "VERB ", else "NONE ".
    static std::string_view SeverityName(int severity);
};
}  // namespace plog
