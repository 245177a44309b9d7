#pragma once
// The engine's log lines written while a capture lives, for tests that check what a reader named.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "engine/assets/RefusedFiles.h"

namespace KivTest
{
class LogCapture
{
public:
    LogCapture() : sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream))
    {
        // A file named by an earlier test is named again here.
        Kiv::RefusedFiles::BeginLevelLoad();
        spdlog::default_logger()->sinks().push_back(sink);
    }
    ~LogCapture()
    {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return stream.str(); }

private:
    std::ostringstream stream;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
};
}  // namespace KivTest
