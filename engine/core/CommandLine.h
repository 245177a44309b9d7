#pragma once
#include <string>
#include <unordered_map>
#include <vector>

// The process-wide table of key=value arguments. The one key the program reads is "ovlevel".
class CommandLine
{
public:
    using Table = std::unordered_map<std::string, std::string>;

    static void Set(const Table& table);
    static Table& GetTable();
    // The value stored under key, or an empty string when the key is absent.
    static const std::string& Get(const char* key);

    // Splits every argument at its first "=": key before it, value after it. An argument without one is
    // stored with itself as key and value; a repeated key keeps its last value.
    static Table Parse(const std::vector<std::string>& arguments);
};
