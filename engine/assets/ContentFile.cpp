#include "engine/assets/ContentFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"

namespace Kiv::ContentFile
{
namespace
{
Outcome Refuse(const std::filesystem::path& path, std::string reason, std::string* why)
{
    RefusedFiles::Report("Asset", path, reason, "it is left out");
    if (why != nullptr)
    {
        *why = std::move(reason);
    }
    return Outcome::Refused;
}

// Why the file could not be opened, when the system said so: a path it cannot follow in the words the
// resolution of asset texts uses, a file that is there but may not be read in its own.
std::string SystemReason(const Platform::RegularFile& file)
{
    const int error = file.SystemError();
    if (file.FailedAtOpen() && error == EACCES)
    {
        return std::string("the game may not read it (") + std::strerror(error) + ")";
    }
    return UnfollowablePathReason(std::error_code(error, std::generic_category()));
}
}  // namespace

Outcome Open(const std::filesystem::path& path, std::size_t maxBytes, Platform::RegularFile& file,
             std::string* why)
{
    std::string reason;
    if (file.Open(path, maxBytes, reason))
    {
        return Outcome::Read;
    }
    if (file.Missing())
    {
        if (why != nullptr)
        {
            *why = std::strerror(file.SystemError());  // the system's words, as the readers print them
        }
        return Outcome::Missing;
    }
    return Refuse(path, file.SystemError() != 0 ? SystemReason(file) : std::move(reason), why);
}

Outcome Read(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes, std::string* why)
{
    bytes.clear();
    Platform::RegularFile file;
    const Outcome opened = Open(path, maxBytes, file, why);
    if (opened != Outcome::Read)
    {
        return opened;
    }
    std::string reason;
    if (!file.ReadAll(bytes, reason))
    {
        return Refuse(path, std::move(reason), why);
    }
    return Outcome::Read;
}
}  // namespace Kiv::ContentFile
