#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fbx/FbxScene.h"

namespace Kiv::Fbx
{
// What the scanner reads from the file's object and connection records, which assimp does not expose:
// the class of every model, LOD thresholds, the material slots of each model and the materials with their
// texture channels in file order, and the animation stacks.
struct ScanResult
{
    bool parsed = false;  // the record structure is whole: no truncation, balanced blocks
    bool valid = false;   // the object records were read
    std::unordered_map<std::string, NodeType> typeByModel;               // model name; the first one wins
    std::unordered_map<std::string, std::vector<double>> lodThresholds;  // LOD-group model name
    std::unordered_map<std::string, std::vector<int>> materialsByModel;  // indices into materials
    std::vector<Material> materials;
    int stackCount = 0;
    std::string firstStackName;
    double firstStackStart = 0.0;  // seconds
    double firstStackStop = 0.0;
    bool firstStackHasTimes = false;
};

// Scans ASCII FBX and binary FBX 7.x. Malformed or truncated input gives a result with parsed false.
class FbxClassScanner
{
public:
    static ScanResult Scan(std::string_view file);
};
}  // namespace Kiv::Fbx
