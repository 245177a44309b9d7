#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxStopRequest.h"

namespace Kiv::Fbx
{
// One model record of the file, keyed by its unique id: names are not unique (several models may share
// one, or have none).
struct ScannedModel
{
    std::uint64_t id = 0;
    std::string name;  // without the class prefix
    NodeType type = NodeType::None;
    std::vector<int> materials;         // indices into ScanResult::materials, in connection order
    std::vector<double> lodThresholds;  // LOD groups
};

// What the scanner reads from the file's object and connection records, which assimp does not expose:
// the class of every model, LOD thresholds, the material slots of each model and the materials with their
// texture channels in file order, the model hierarchy and the animation stacks.
struct ScanResult
{
    bool parsed = false;  // the record structure is whole, by the reader's rules
    bool valid = false;   // the object records were read
    // Set when the records are whole but the reader would fail on them after it has started to build its
    // document, which would leave what it built allocated (an object without an id, two objects with one
    // id, no connections block, a connection that does not name what it connects, a property that does not
    // hold what its type needs), or would walk them for
    // ever or too deep (models that parent each other, a model with two parents, models nested deeper than
    // MaxModelDepth), or would stop the process on them (a skin cluster weighting a vertex beyond its
    // geometry's vertices, a model holding a time or a colour with alpha among its properties), or would
    // free memory twice (two clusters of a skin linking joints of one name),
    // or would allocate without bound (curves over MaxCurveKeySteps).
    std::string refusal;
    std::vector<ScannedModel> models;                          // in file order
    std::unordered_map<std::uint64_t, std::size_t> modelById;  // id -> index into models
    // Parent model id (0: the scene root) -> indices of its child models, in connection order.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> childrenOf;
    std::vector<Material> materials;
    int stackCount = 0;
    std::string firstStackName;
    double firstStackStart = 0.0;  // seconds
    double firstStackStop = 0.0;
    bool firstStackHasTimes = false;
};

// Scans ASCII FBX and binary FBX 7.x with the record rules of the reader that imports the file afterwards
// (see FbxRecords.h). Malformed or truncated input gives a result with parsed false.
class FbxClassScanner
{
public:
    // Model hierarchies deeper than this are refused: readers walk them recursively.
    static constexpr std::size_t MaxModelDepth = 1000;
    // The reader adds a key for every half turn a rotation curve makes between two keys, so a curve
    // value far off its neighbours makes it allocate without bound: files whose curves would make more
    // added keys than this are refused.
    static constexpr std::uint64_t MaxCurveKeySteps = 1'000'000;

    // A read that the stop request ended gives a result with parsed false, as a malformed file does.
    static ScanResult Scan(std::string_view file, const StopRequest& stop = {});
};
}  // namespace Kiv::Fbx
