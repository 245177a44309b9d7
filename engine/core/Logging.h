/*
 * Provides the logging macros, one per severity, which all expand to KIV_LOG_AT_. That macro asks
 * spdlog's default logger whether the level is enabled, and only then works out the function name
 * and formats the message. InitializeLogging should run first, or records go to spdlog's own
 * default logger in its own format.
 */
#pragma once
#include <spdlog/spdlog.h>

#include <string>

// Log records carry "Class::Method" as their function name, the source file's name and the line.
// Usage: KIV_LOG_INFO("Loaded {} actors", count);
namespace Kiv::Log
{
// "void Kiv::Engine::Initialize(int)" -> "Kiv::Engine::Initialize".
std::string FunctionName(const char* prettyFunction);
}  // namespace Kiv::Log

// The static belongs to this one lambda, so the signature is parsed once per call site and the
// returned pointer stays valid afterwards. __PRETTY_FUNCTION__ is passed in as an argument because
// inside the lambda it would name the lambda itself.
#define KIV_LOG_FUNCTION_NAME_                                                \
    (                                                                         \
        [](const char* pretty) -> const char*                                 \
        {                                                                     \
            static const std::string name = ::Kiv::Log::FunctionName(pretty); \
            return name.c_str();                                              \
        }(__PRETTY_FUNCTION__))

// The message arguments are evaluated only when the level is enabled, so they must not have side
// effects the program relies on. The do-while makes the macro a single statement that fits an
// if-else without braces.
#define KIV_LOG_AT_(level, ...)                                                                        \
    do                                                                                                 \
    {                                                                                                  \
        if (::spdlog::default_logger_raw()->should_log(level))                                         \
        {                                                                                              \
            ::spdlog::default_logger_raw()->log(                                                       \
                ::spdlog::source_loc{__FILE__, __LINE__, KIV_LOG_FUNCTION_NAME_}, level, __VA_ARGS__); \
        }                                                                                              \
    } while (false)

// Logs at the highest severity and returns; it does not end the program.
#define KIV_LOG_FATAL(...) KIV_LOG_AT_(::spdlog::level::critical, __VA_ARGS__)
#define KIV_LOG_ERROR(...) KIV_LOG_AT_(::spdlog::level::err, __VA_ARGS__)
#define KIV_LOG_WARN(...) KIV_LOG_AT_(::spdlog::level::warn, __VA_ARGS__)
#define KIV_LOG_INFO(...) KIV_LOG_AT_(::spdlog::level::info, __VA_ARGS__)
#define KIV_LOG_DEBUG(...) KIV_LOG_AT_(::spdlog::level::debug, __VA_ARGS__)
// Trace lies below the debug level set by InitializeLogging, so these records are dropped unless
// that level is lowered.
#define KIV_LOG_VERBOSE(...) KIV_LOG_AT_(::spdlog::level::trace, __VA_ARGS__)

// Sets up the one console logger; does nothing when it already ran.
void InitializeLogging();
