#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

// Outside files that a reader refused, or read only in part, each named in one log line with its path under
// the asset root and the reader's reason, so that a content author learns which file to mend. A file is
// named once in the start (start-up and the first level's load, which meets again what start-up read: the
// compiled shaders, the default textures) and once in each later level load: a material or model that many
// actors use is read, and refused, for each. It is named by the content path that led to it, so that several
// paths linked to one file are each named by their own.
namespace Kiv::RefusedFiles
{
// The caller's place, taken where the call is written. std::source_location is not usable with every
// compiler the project builds with (clang 14 on libstdc++ 12 lacks it); the builtins are.
struct CallSite
{
    const char* file = __builtin_FILE();
    int line = __builtin_LINE();
    const char* function = __builtin_FUNCTION();
};

// Logs "<what> "<file>" refused: <reason>[; <consequence>]" unless the file was named since the start or
// since the current later level load began (BeginLevelLoad), or a survey of content is reading it
// (ContentSurvey). The file is named as AssetName names it. The line carries the caller's place.
void Report(std::string_view what, const std::filesystem::path& file, std::string_view reason,
            std::string_view consequence = {}, CallSite where = {});

// The same for a file read in part: "<what> "<file>" read in part: <reason>[; <consequence>]".
void ReportPartial(std::string_view what, const std::filesystem::path& file, std::string_view reason,
                   std::string_view consequence = {}, CallSite where = {});

// A level load after the start's own begins: what the start or the previous load named is named again when
// this one meets it. The game calls this when it chooses the load's level, since the choice applies the
// level's look, whose files are that load's. The first level's load is part of the start and does not.
void BeginLevelLoad();

// For a reader that remembers a refused file for the session instead of reading it again: names the file
// again, by the content path that now leads to it, with the words of its last refusal (once for each level
// load, as Report does) and answers true, or answers false when no refusal of the file was named in this
// process (by whichever content path).
bool NameAgain(const std::filesystem::path& file, CallSite where = {});

// One naming as the log wrote it, or would have written it had the file not been named already in the
// current load (or had no survey been reading it): the file as AssetName named it, and the words.
struct Naming
{
    std::string file;
    std::string what;
    std::string verb;  // "refused" or "read in part"
    std::string reason;
    std::string consequence;
};

// For a reader that keeps what it built for the session (a material) together with what that build named
// (RefusalRecording): names each again, by the path it was named by and with its words, once for each level
// load, as NameAgain does.
void NameAgain(const std::vector<Naming>& namings, CallSite where = {});

// The files named since the start or the current later level load began, in the order they were named.
std::vector<std::string> NamedSinceLevelLoad();
// Whether the file was named since the start or the current later level load began: a reader that finds
// nothing at a content path the file system could not follow (named where the path was resolved) says nothing
// more of it.
bool NamedSinceLevelLoad(const std::filesystem::path& file);

// The file as the log names it: by the content path that led there through a link when this thread's last
// look-up of it came through one (ContentPathLeadingTo), else relative to the asset root when it lies under
// it, else as given.
std::string AssetName(const std::filesystem::path& file);

// A reader's refusal: stores the reason where the caller asked for one (`why` not null) and answers false.
bool Refuse(std::string* why, std::string reason);

// RapidJSON's words for the document's parse error and where it is ("Invalid value. (at byte 12)").
std::string JsonParseError(const rapidjson::Document& document);
std::string JsonParseError(const rapidjson::ParseResult& result);
}  // namespace Kiv::RefusedFiles
