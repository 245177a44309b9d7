#include "engine/assets/AssetRoots.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <unordered_map>

#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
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

// A path the file system cannot follow names no file the game can read: it is left out as a missing file
// is, and named, since readers pass over missing files without a word. The line carries the caller's place.
void ReportUnresolvable(const std::filesystem::path& path, const std::error_code& error,
                        Kiv::RefusedFiles::CallSite where = {})
{
    Kiv::RefusedFiles::Report("Asset", path, UnfollowablePathReason(error), "it is left out", where);
}

// The content paths that led to another file than their own through a link (to one elsewhere under the asset
// root, or out of it), by the file they led to, as this thread last resolved them. A reader resolves its text
// and opens the file on one thread, so that is where a refusal looks the text up: several content paths
// linked to one file are each named by their own path. Content rarely links; the table is emptied when it
// grows large.
constexpr std::size_t MaxLeads = 1024;
thread_local std::unordered_map<std::string, std::string> leads;

// Notes the content path that led to the resolved file when a link took it elsewhere, and forgets an earlier
// note for the file when its own path led there.
void NoteWhereTextLeads(const std::filesystem::path& underRoot, const std::filesystem::path& resolved)
{
    if (EngineAssetRoot.empty())
    {
        return;
    }
    // Lexically, as the log names files under the root (RefusedFiles::AssetName).
    const std::filesystem::path named = PathUnderAssetRoot(underRoot);
    if (named.empty() || named == PathUnderAssetRoot(resolved))
    {
        // A text that names a file outside the root is named as it is; a file reached by its own path, by it.
        if (!leads.empty())
        {
            leads.erase(resolved.string());
        }
        return;
    }
    if (leads.size() >= MaxLeads)
    {
        leads.clear();
    }
    leads.insert_or_assign(resolved.string(), named.generic_string());
}
}  // namespace

std::string UnfollowablePathReason(const std::error_code& error)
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

void NoteContentPathLeadingTo(const std::filesystem::path& contentPath, const std::filesystem::path& file)
{
    NoteWhereTextLeads(contentPath, file);
}

bool ContentPathLeadingTo(const std::filesystem::path& file, std::string& contentPath)
{
    const auto found = leads.find(file.string());
    if (found == leads.end())
    {
        return false;
    }
    contentPath = found->second;
    return true;
}

namespace
{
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
        NoteWhereTextLeads(underRoot, resolved);
        return resolved;
    }
    return std::filesystem::path(assetText);
}

std::filesystem::path PathUnderAssetRoot(const std::filesystem::path& file)
{
    if (EngineAssetRoot.empty())
    {
        return {};
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(EngineAssetRoot, error).lexically_normal();
    if (error)
    {
        return {};
    }
    const std::filesystem::path full = std::filesystem::absolute(file, error).lexically_normal();
    if (error)
    {
        return {};
    }
    std::filesystem::path relative = full.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
    {
        return {};
    }
    return relative;
}

bool LoadJsonDocument(std::string_view assetText, rapidjson::Document& document)
{
    const std::filesystem::path path = ResolveAssetPath(assetText);
    if (path.empty())
    {
        return false;
    }
    std::string text;
    if (Kiv::ContentFile::Read(path, Kiv::ContentBounds::Description, text) !=
        Kiv::ContentFile::Outcome::Read)
    {
        return false;
    }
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
