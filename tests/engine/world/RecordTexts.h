#pragma once
#include <string>
#include <vector>

#include "engine/world/level/ComponentRecords.h"

// A record's text list as plain strings, to compare with an expected list.
inline std::vector<std::string> Texts(const RecordTextList& list)
{
    return {list.begin(), list.end()};
}
