#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fbx/FbxStopRequest.h"

namespace Kiv::Fbx
{
// One record of an FBX file: "Key: token, token { children }" in ASCII, a node record in binary.
struct FbxRecord
{
    std::string key;
    std::vector<std::string> tokens;
    // Per token: '"' a quoted ASCII string, 'w' a bare ASCII word, '*' an array (binary, "*N"), else the
    // binary property type ('S', 'R', 'L', 'I', 'D', ...).
    std::vector<char> kinds;
    std::vector<FbxRecord> children;
    bool hasBlock = false;  // written with a block ("{ }" or nested records), even an empty one
    // The record's array, when it holds one (binary: its first array property; ASCII: the first "a" record
    // of its array body): how many values it holds and, for an "Indexes" array, the largest value that is
    // a whole number of zero or more (the reader refuses other values before it uses them).
    std::uint64_t arrayValues = 0;
    std::optional<std::uint64_t> largestIndex;
    // For a "KeyValueFloat" array (an animation curve's values): the sum over consecutive values of
    // ceil(|difference| / 180), saturating at MaxKeySteps. The reader adds a key for every half turn a
    // rotation curve makes between two of its keys, so this bounds the keys it would make.
    std::uint64_t keySteps = 0;

    const FbxRecord* Child(std::string_view name) const;
};

// Reads the record tree of an ASCII or binary FBX 7.x file. The rules are those of the reader that
// imports the file afterwards, so that whatever it would stop at halfway is refused here first:
// - ASCII ends at the first zero byte; a key is a word directly followed by ':'; tokens of one record are
//   separated by commas or stand on consecutive lines (counting '\r', '\n' and '\f' each as a line end);
//   after '{' or '}' comes a key or '}'; a quote inside a word is an error; array bodies are records too
//   (their values are checked and counted, not kept);
// - binary: every property type of the format with its exact size (arrays: encoding 0 or 1, raw arrays
//   the size their count gives, compressed arrays a zlib stream that ends and inflates to that size), the
//   property list exactly its stated length, nested records closed by a zero sentinel, no empty record
//   name.
// Blocks nested deeper than MaxRecordDepth are refused. False for anything else that is malformed, and for
// a read that the stop request ended (it is asked every TokensBetweenStopRequests tokens of an ASCII file,
// every RecordsBetweenStopRequests records of a binary one, nested records counted).
bool ParseFbxRecords(std::string_view file, std::vector<FbxRecord>& root, const StopRequest& stop = {});

// A file's tokens come at millions a second: asking this seldom costs nothing, and still stops a read of the
// largest files within milliseconds.
inline constexpr std::uint64_t TokensBetweenStopRequests = 4096;
// A binary record holds a few properties and takes well under a microsecond (one whose array is inflated to
// be checked takes as long as that array's size): a record is tens of tokens' work.
inline constexpr std::uint64_t RecordsBetweenStopRequests = 256;

inline constexpr int MaxRecordDepth = 64;
inline constexpr std::uint64_t MaxKeySteps = std::uint64_t{1} << 62;

// ceil(|to - from| / 180): the keys the reader adds between two values of a rotation curve (MaxKeySteps
// when the difference is not a finite number).
std::uint64_t KeyStepsBetween(double from, double to);

// An object or connection id as the importer reads it: an ASCII word from its leading digits (a number
// too large for 64 bits reads as 0), a binary 'L' value as its 64 bits. Nothing for other tokens.
std::optional<std::uint64_t> ParseFbxId(const std::string& text, char kind);
}  // namespace Kiv::Fbx
