#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ImportedVertex.h"

// The polygons of one mesh node, with vertices shared by position inside the node.
struct PositionsMeshPart
{
    std::vector<ImportedVertex> vertices;  // only the position is set
    std::vector<std::vector<std::uint32_t>> polygons;
    std::string name;
};

struct PositionsImportResult
{
    std::vector<PositionsMeshPart> parts;
};
