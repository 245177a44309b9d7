#include "engine/assets/AssetRoots.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/assets/RefusedFiles.h"
#include "engine/core/BoundedJson.h"
#include "platform/os/ExecutablePath.h"

std::filesystem::path EngineAssetRoot = "../../EngineAssets/";
std::filesystem::path ExecutableDirectory;

namespace
{
constexpr std::string_view EngineAssetsPrefix = "EngineAssets/";

// An error numbered as the operating system numbers them (errno).
bool IsSystemError(const std::error_code& error)
{
    return error.category() == std::generic_category() || error.category() == std::system_category();
}

// Nothing is there: no entry of that name, or a path element that is not a folder.
bool IsAbsent(const std::error_code& error)
{
    return IsSystemError(error) && (error.value() == ENOENT || error.value() == ENOTDIR);
}

// Absent, or a name too long to be there at all.
bool IsNotFound(const std::error_code& error)
{
    return IsAbsent(error) || (IsSystemError(error) && error.value() == ENAMETOOLONG);
}

// Why the file system could not follow a path, for the log: what happened, then the system's own words.
std::string UnresolvableReason(const std::error_code& error)
{
    std::string reason = "the file system cannot follow its path";
    if (IsSystemError(error))
    {
        switch (error.value())
        {
            case ENAMETOOLONG:
                reason = "its name is longer than the file system allows";
                break;
            case ELOOP:
                reason = "its path runs into a loop of symbolic links";
                break;
            case EACCES:
                reason = "its path passes through a folder the game may not search";
                break;
            default:
                break;
        }
    }
    return reason + " (" + error.message() + ")";
}

// A path the file system cannot follow names no file the game can read: it is left out as a missing file
// is, and named, since readers pass over missing files without a word. The line carries the caller's place.
void ReportUnresolvable(const std::filesystem::path& path, const std::error_code& error,
                        Kiv::RefusedFiles::CallSite where = {})
{
    Kiv::RefusedFiles::Report("Asset", path, UnresolvableReason(error), "it is left out", where);
}

// What lies at a path that is neither a regular file nor a folder, for the log.
const char* SpecialFileKind(std::filesystem::file_type type)
{
    switch (type)
    {
        case std::filesystem::file_type::fifo:
            return "a named pipe";
        case std::filesystem::file_type::socket:
            return "a socket";
        case std::filesystem::file_type::character:
            return "a character device";
        case std::filesystem::file_type::block:
            return "a block device";
        default:
            return "of a kind the game does not read";
    }
}

// Drops the last element and the separators that then end the text, keeping the root.
std::filesystem::path LexicalParent(const std::filesystem::path& path)
{
    std::string text = path.string();
    const std::string rootPart = path.root_path().string();
    while (text.size() > rootPart.size() && text.back() != '/')
    {
        text.pop_back();
    }
    while (text.size() > rootPart.size() && text.back() == '/')
    {
        text.pop_back();
    }
    return text;
}

// Root discovery runs before anything else, on folders beside the executable rather than on content: a
// failure other than absence is raised ("exists"), and start-up ends with its report.
bool RootFolderExists(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error && !IsNotFound(error))
    {
        throw std::filesystem::filesystem_error("exists", path, error);
    }
    return std::filesystem::exists(status);
}
}  // namespace

bool FileExists(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error)
    {
        return std::filesystem::exists(status);
    }
    if (!IsAbsent(error))
    {
        // The paths tested here are content's (a model, a material, an effect) or built by a load (a level's
        // navigation mesh), and the game goes on without a missing one.
        ReportUnresolvable(path, error);
    }
    return false;
}

bool MayOpenContentFile(const std::filesystem::path& path, std::string* why)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error && IsAbsent(error))
    {
        return true;  // the caller's open finds it missing, and does what it does without the file
    }
    const std::filesystem::file_type type = status.type();
    if (!error &&
        (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory))
    {
        return true;
    }
    // Opening a named pipe waits until something writes to it, which may be never, and a device may never
    // end: the reader would hold the level load, or start-up, for good.
    const std::string reason = error ? UnresolvableReason(error)
                                     : std::string("it is ") + SpecialFileKind(type) + ", not a regular file";
    Kiv::RefusedFiles::Report("Asset", path, reason, "it is left out");
    if (why != nullptr)
    {
        *why = reason;
    }
    return false;
}

bool CanonicalizeContentPathInto(std::filesystem::path& destination, const std::filesystem::path& source)
{
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(source, error);
    if (error)
    {
        // Missing trailing parts are no error here: only a path the file system cannot follow fails.
        ReportUnresolvable(source, error);
        return false;
    }
    destination = std::move(result);
    return true;
}

void CanonicalizePathInto(std::filesystem::path& destination, const std::filesystem::path& source)
{
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(source, error);
    if (error)
    {
        throw std::filesystem::filesystem_error("weakly_canonical", source, error);
    }
    destination = std::move(result);
}

bool InitializeAssetRoots()
{
    return InitializeAssetRootsFor(Kiv::Platform::ExecutablePath());
}

bool InitializeAssetRootsFor(const std::filesystem::path& executable)
{
    CanonicalizePathInto(ExecutableDirectory, LexicalParent(executable));

    const std::filesystem::path staged = ExecutableDirectory / "Assets";
    if (RootFolderExists(staged))
    {
        CanonicalizePathInto(EngineAssetRoot, staged);
        return true;
    }
    const std::filesystem::path sources = ExecutableDirectory / "../../EngineAssets";
    if (RootFolderExists(sources))
    {
        CanonicalizePathInto(EngineAssetRoot, sources);
        return true;
    }
    return false;
}

std::filesystem::path ResolveAssetPath(std::string_view assetText)
{
    std::string_view rest = assetText;
    if (rest.size() >= EngineAssetsPrefix.size() &&
        rest.substr(0, EngineAssetsPrefix.size()) == EngineAssetsPrefix)
    {
        rest.remove_prefix(EngineAssetsPrefix.size());
    }
    else if (!rest.empty() && rest.front() == '/')
    {
        rest.remove_prefix(1);
    }

    const std::filesystem::path underRoot = EngineAssetRoot / std::filesystem::path(rest);
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(underRoot, error);
    std::filesystem::file_status status;
    if (!error)
    {
        status = std::filesystem::status(resolved, error);
        if (error && IsNotFound(error))
        {
            return std::filesystem::path(assetText);
        }
    }
    if (error)
    {
        // A path the file system cannot follow (a name too long, a loop of links, a folder that may not be
        // searched): the text comes back unchanged as a missing file's does, so that every reader's own open
        // fails and leaves the file out; it is named here, once for all of them.
        ReportUnresolvable(underRoot, error);
        return std::filesystem::path(assetText);
    }
    if (std::filesystem::exists(status))
    {
        return resolved;
    }
    return std::filesystem::path(assetText);
}

bool LoadJsonDocument(std::string_view assetText, rapidjson::Document& document)
{
    const std::filesystem::path path = ResolveAssetPath(assetText);
    if (path.empty())
    {
        return false;
    }
    std::error_code error;
    if (!MayOpenContentFile(path) || std::filesystem::is_directory(path, error))
    {
        return false;  // a folder opens, but reading it raises an error
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    file.close();
    // Nesting deeper than the limit reads as if the file ended before the bracket that goes too deep, so
    // the document records a parse error there and the recursive reader never goes deeper.
    std::size_t tooDeepAt = 0;
    const std::size_t length = Kiv::JsonNestingWithin(text, &tooDeepAt) ? text.size() : tooDeepAt;
    document.Parse(text.data(), length);
    return !document.HasParseError() && length == text.size();
}

bool ParseJsonText(std::string_view text, rapidjson::Document& document)
{
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !document.HasParseError();
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
