#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

// The asset root: the one folder every asset text ("Materials/M_Default.json") is resolved against.
// Paths are byte strings on this platform, so asset texts map onto paths without conversion.

// The folder asset texts resolve against. Relative until InitializeAssetRoots replaces it.
extern std::filesystem::path EngineAssetRoot;
// The canonical folder holding the running executable; empty until InitializeAssetRoots.
extern std::filesystem::path ExecutableDirectory;

// Finds "Assets" beside the executable, else "../../EngineAssets" from it. False when neither exists.
// Raises std::filesystem::filesystem_error ("weakly_canonical" or "exists") on platform failures.
bool InitializeAssetRoots();
// The same discovery for an executable at the given path.
bool InitializeAssetRootsFor(const std::filesystem::path& executable);

// Turns an asset text into a path under the root. A text that names nothing under the root comes back
// unchanged, so the caller's own open finds it relative to the working directory or fails there. So does a
// text whose path the file system cannot follow (a name longer than it allows, a loop of symbolic links, a
// folder that may not be searched, ...), which is also named in the log (RefusedFiles) as left out, with
// what happened. Never raises a filesystem error.
std::filesystem::path ResolveAssetPath(std::string_view assetText);

// Reads and parses a JSON asset with RapidJSON's default (strict) flags. False on any failure; after a
// parse error the document keeps its previous value and holds the error code and offset. Nesting deeper
// than Kiv::MaxJsonDepth fails as if the file ended just before the bracket that goes too deep.
bool LoadJsonDocument(std::string_view assetText, rapidjson::Document& document);
// Parses JSON text with the same flags (for readers that are handed bytes instead of an asset text).
bool ParseJsonText(std::string_view text, rapidjson::Document& document);

// True when anything exists at the path (links followed). Missing entries and path elements that are not
// folders count as absent. So does a path the file system cannot follow (a name longer than it allows, a
// loop of symbolic links, a folder that may not be searched, ...), which is also named in the log
// (RefusedFiles) as left out, with what happened. Never raises a filesystem error.
bool FileExists(const std::filesystem::path& path);

// Asked just before a content file is opened. False when the file system cannot follow the path (named as
// FileExists names it), and when something other than a regular file or a folder lies there (a named pipe,
// whose open waits for a writer that may never come, a socket, a device), which is named in the log
// (RefusedFiles) as left out with what it is, without being opened: the caller goes on as without the file.
// True otherwise: for a missing path too (the caller's own open finds it missing) and for a folder (which
// each reader refuses in its own words). When false, `why` (if given) receives the reason the log gives.
bool MayOpenContentFile(const std::filesystem::path& path, std::string* why = nullptr);

// Writes the weakly canonical form of the source into the destination. Raises the filesystem error
// "weakly_canonical" when the file system cannot follow the source.
void CanonicalizePathInto(std::filesystem::path& destination, const std::filesystem::path& source);
// The same for a path that content names or a load builds: false, with the destination unchanged, when the
// file system cannot follow it; it then names no file, and is named in the log as FileExists names one.
bool CanonicalizeContentPathInto(std::filesystem::path& destination, const std::filesystem::path& source);

// The path as UTF-8 text, for libraries that take UTF-8 file names.
std::string PathToUtf8(const std::filesystem::path& path);
