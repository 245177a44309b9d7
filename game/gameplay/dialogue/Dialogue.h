#pragma once
#include <string>
#include <vector>

// One speaker's lines, paged through one at a time in the interface's dialogue overlay.
struct Dialogue
{
    std::string speaker;
    std::vector<std::string> lines;  // at least one
};
