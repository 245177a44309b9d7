#pragma once
#include <filesystem>
#include <span>

// Tuning files of the gameplay components: a JSON object whose number members are single-precision
// values, edited by hand or written back from a debug panel.
namespace TuningFile
{
struct Value
{
    const char* key;
    float* field;
    bool read = false;  // set when the file held the key as a number within the float range
};

// Reads every listed key that the file holds as a number within the float range into its field (other
// members are ignored). False,
// with "Error opening file for reading" and the system's reason on standard error, when the file cannot be
// opened; a file that does not parse, nests deeper than the reading limit or is not an object changes
// nothing.
bool Load(const std::filesystem::path& path, std::span<Value> values);
// Rewrites in place the listed keys the file already has with the fields' values, keeping every other
// member, pretty-printed with four spaces. False when the file cannot be read, parsed or written, or a value
// to write is not finite; the file is then left as it was, also when the write itself fails part-way.
bool Save(const std::filesystem::path& path, std::span<const Value> values);
}  // namespace TuningFile
