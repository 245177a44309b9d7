#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/os/RegularFile.h"

// The one way a content file is read: every reader of content in the engine (levels, materials, textures,
// models, sound banks, videos, scripts, ...) opens its file here, and the layers below it (the sound files a
// bank names) through the same regular-file reader, never another way. What is not a regular file within the
// bound of its kind (ContentBounds) is refused unread: a folder, a named pipe, a socket or a device where
// content names a file, a file larger than its kind may be, a path the file system cannot follow. It is named
// once in the log (RefusedFiles) by its content path, with what it is, as a file that is left out, and the
// reader goes on as without the file. A missing file is not named here: each reader does without it as it
// always did.
namespace Kiv::ContentFile
{
enum class Outcome
{
    Read,     // the file is open, or its bytes read
    Missing,  // nothing is there
    Refused,  // something is there that is not read; named in the log
};

// Opens the file at the path for a library that reads it itself: it is handed the opened file, never the
// path again. `why` (if given) receives the reason for a refusal, or the system's words for a missing file.
Outcome Open(const std::filesystem::path& path, std::size_t maxBytes, Platform::RegularFile& file,
             std::string* why = nullptr);

// Reads the whole file at the path into `bytes` (empty unless read).
Outcome Read(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes,
             std::string* why = nullptr);
}  // namespace Kiv::ContentFile
