/*
 * Turns spdlog records into the program's own line format and installs the console logger that
 * uses it. FunctionName shortens a compiler-made signature to the qualified name that travels in a
 * record's source location. The formatter then splits the time, maps the level to a number and
 * marks which characters to colour. InitializeLogging joins sink, formatter and logger, and makes
 * the result spdlog's default logger, which is the one the logging macros fetch.
 */
#include "engine/core/Logging.h"

#include <spdlog/formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>

#include "engine/core/BraskLogFormatter.h"
#include "platform/os/Console.h"

namespace Kiv::Log
{
std::string FunctionName(const char* prettyFunction)
{
    std::string_view text(prettyFunction);
    // Cut the parameter list: the first '(' that is not part of "operator()".
    std::size_t open = std::string_view::npos;
    // A '(' inside template brackets belongs to a type such as std::function<void(int)>, so only
    // one at depth zero can open the parameter list.
    int templateDepth = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '<')
        {
            ++templateDepth;
        }
        else if (c == '>')
        {
            --templateDepth;
        }
        else if (c == '(' && templateDepth == 0)
        {
            // The i >= 8 test keeps i - 8 from wrapping below zero. For "operator()(int)" the
            // first pair of brackets is stepped over, and the second '(' ends the name.
            if (i >= 8 && text.substr(i - 8, 8) == "operator" && i + 1 < text.size() && text[i + 1] == ')')
            {
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    // Without a parameter list open is still npos, and substr then keeps the whole text.
    std::string_view head = text.substr(0, open);
    // Drop the return type: the name starts after the last blank outside template brackets.
    templateDepth = 0;
    std::size_t start = 0;
    // In "std::map<int, float> Kiv::A::B" the blank at 13 lies at depth 1 and is passed over; the
    // one at 20 sets start to 21, where the name begins.
    for (std::size_t i = 0; i < head.size(); ++i)
    {
        const char c = head[i];
        if (c == '<')
        {
            ++templateDepth;
        }
        else if (c == '>')
        {
            --templateDepth;
        }
        else if (c == ' ' && templateDepth == 0)
        {
            start = i + 1;
        }
    }
    head = head.substr(start);
    // A signature written as "Foo *Bar::Get()" leaves "*Bar::Get" after the cut, so leading
    // pointer and reference signs go too.
    while (!head.empty() && (head.front() == '*' || head.front() == '&'))
    {
        head.remove_prefix(1);
    }
    return std::string(head);
}

namespace
{
// Counts from 1 for the most severe level up to 6 for trace; levels without a case, such as off,
// give 0.
int SeverityOf(spdlog::level::level_enum level)
{
    switch (level)
    {
        case spdlog::level::critical:
            return 1;
        case spdlog::level::err:
            return 2;
        case spdlog::level::warn:
            return 3;
        case spdlog::level::info:
            return 4;
        case spdlog::level::debug:
            return 5;
        case spdlog::level::trace:
            return 6;
        default:
            return 0;
    }
}

// Adapts spdlog's records to the program's line format; the severity column is the coloured range.
class BraskSpdlogFormatter final : public spdlog::formatter
{
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override
    {
        const auto time = std::chrono::system_clock::to_time_t(msg.time);
        std::tm local{};
        // localtime_r fills the caller's struct, whereas localtime would share one static buffer
        // between threads.
        localtime_r(&time, &local);
        // Only the part below a whole second is kept: 1700000000123 ms gives 123.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(msg.time.time_since_epoch()) % 1000;

        plog::BraskLogFormatter::Record record;
        record.hour = local.tm_hour;
        record.minute = local.tm_min;
        record.second = local.tm_sec;
        record.millisecond = static_cast<int>(ms.count());
        record.severity = SeverityOf(msg.level);
        // A record logged without a source location has null pointers here; they become empty
        // text.
        record.function = msg.source.funcname != nullptr ? msg.source.funcname : "";
        record.file = msg.source.filename != nullptr ? BaseName(msg.source.filename) : "";
        record.line = msg.source.line;
        // The payload is not null-terminated, so its length has to go with it.
        record.message = std::string_view(msg.payload.data(), msg.payload.size());

        const std::string line = plog::BraskLogFormatter::format(record);
        // The colour range is given as offsets into dest, so it counts from what the buffer held
        // before this line; its end is exclusive.
        const std::size_t before = dest.size();
        dest.append(line.data(), line.data() + line.size());
        // "HH:MM:SS.mmm " is 13 characters; the severity occupies the next five.
        msg.color_range_start = before + 13;
        msg.color_range_end = before + 18;
    }

    // The formatter has no state, so a new one is a full copy.
    std::unique_ptr<spdlog::formatter> clone() const override
    {
        return std::make_unique<BraskSpdlogFormatter>();
    }

private:
    // Accepts both separators: "engine/core/Timer.cpp" gives "Timer.cpp". The result is a view
    // into the given path and must not outlive it.
    static std::string_view BaseName(std::string_view path)
    {
        const std::size_t slash = path.find_last_of("/\\");
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
};
}  // namespace
}  // namespace Kiv::Log

void InitializeLogging()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until the logger is in place.
    std::call_once(once,
                   []
                   {
                       // Colour codes go only to a console, so redirected output stays plain text.
                       const auto mode = Kiv::Platform::StdoutIsConsole() ? spdlog::color_mode::always
                                                                          : spdlog::color_mode::never;
                       auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
                       sink->set_formatter(std::make_unique<Kiv::Log::BraskSpdlogFormatter>());
                       auto logger = std::make_shared<spdlog::logger>("Kiv", sink);
                       logger->set_level(spdlog::level::debug);
                       // Flushing starts at the same level as logging, so every record that passes
                       // the level is written out at once.
                       logger->flush_on(spdlog::level::debug);
                       spdlog::set_default_logger(logger);
                   });
}
