#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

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
// what happened. Never raises a filesystem error. A text whose links lead to another file (under the root or
// out of it) is remembered (ContentPathLeadingTo), so that a reader that refuses the file names it by the
// text.
std::filesystem::path ResolveAssetPath(std::string_view assetText);

// Reads and parses a JSON asset with RapidJSON's default (strict) flags. False on any failure; after a
// parse error the document keeps its previous value and holds the error code and offset. Nesting deeper
// than Kiv::MaxJsonDepth fails as if the file ended just before the bracket that goes too deep. The file is
// read as every content file is (ContentFile), as a description (ContentBounds::Description).
bool LoadJsonDocument(std::string_view assetText, rapidjson::Document& document);
// Parses JSON text with the same flags (for readers that are handed bytes instead of an asset text).
bool ParseJsonText(std::string_view text, rapidjson::Document& document);

// True when anything exists at the path (links followed). Missing entries and path elements that are not
// folders count as absent. So does a path the file system cannot follow (a name longer than it allows, a
// loop of symbolic links, a folder that may not be searched, ...), which is also named in the log
// (RefusedFiles) as left out, with what happened. Never raises a filesystem error.
bool FileExists(const std::filesystem::path& path);

// Why the file system could not follow a path, for the log: what happened ("its path runs into a loop of
// symbolic links", ...), then the system's own words.
std::string UnfollowablePathReason(const std::error_code& error);

// The file's path under the asset root, lexically (as the readers join the root and a text: a file reached
// through a link stays under the root it was named under); empty when it lies outside the root, or there is
// no root.
std::filesystem::path PathUnderAssetRoot(const std::filesystem::path& file);

// The content path that led to a file through a link, as this thread last resolved it (a link under the root
// to "/dev/zero", or to another file under the root): the name the log gives that file. False when no content
// path led there, or the file's own path was the last to lead there.
bool ContentPathLeadingTo(const std::filesystem::path& file, std::string& contentPath);
// Notes that the content path (a path under the asset root, as content names it) led to the file, for a
// reader that resolves its paths itself (the compiled-shader folder's): as ResolveAssetPath notes a text.
void NoteContentPathLeadingTo(const std::filesystem::path& contentPath, const std::filesystem::path& file);

// Writes the weakly canonical form of the source into the destination. Raises the filesystem error
// "weakly_canonical" when the file system cannot follow the source.
void CanonicalizePathInto(std::filesystem::path& destination, const std::filesystem::path& source);
// The same for a path that content names or a load builds: false, with the destination unchanged, when the
// file system cannot follow it; it then names no file, and is named in the log as FileExists names one.
bool CanonicalizeContentPathInto(std::filesystem::path& destination, const std::filesystem::path& source);

// The path as UTF-8 text, for libraries that take UTF-8 file names.
std::string PathToUtf8(const std::filesystem::path& path);
