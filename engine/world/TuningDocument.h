#pragma once
#include <filesystem>

#include <rapidjson/document.h>

namespace Kiv
{
// The small JSON files that hold tuning values, edited by hand or written back from a debug panel.

// Opens and parses the file under the nesting limit. False, with "Error opening file for reading" and the
// system's reason on standard error, when the file cannot be opened; otherwise `parsed` tells whether the
// text was JSON nested no deeper than the limit. A file that is not such JSON, or whose top level is not an
// object, is named in the log.
bool ReadTuningDocument(const std::filesystem::path& path, rapidjson::Document& document, bool& parsed);

// Writes the document over the file, pretty-printed with four spaces. The text is made in memory and written
// beside the file before it replaces it, so a value the writer refuses (not finite) or a write that fails
// leaves the file as it was. False then, or when the file cannot be written.
bool WriteTuningDocument(const std::filesystem::path& path, const rapidjson::Document& document);
}  // namespace Kiv
