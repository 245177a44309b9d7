#include "platform/fbx/FbxClassScanner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "platform/fbx/FbxRecords.h"

namespace Kiv::Fbx
{
namespace
{
constexpr double KTimePerSecond = 46186158000.0;

std::string StripClass(const std::string& name)
{
    const std::size_t separator = name.find("::");
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

double ToDouble(const std::string& token)
{
    double value = 0.0;
    std::from_chars(token.data(), token.data() + token.size(), value);
    return value;
}

// The value of a "P:" property entry (name, type, label, flags, value...).
const std::string* PropertyValue(const FbxRecord& object, std::string_view name)
{
    const FbxRecord* properties = object.Child("Properties70");
    if (properties == nullptr)
    {
        return nullptr;
    }
    for (const FbxRecord& p : properties->children)
    {
        if (p.tokens.size() >= 5 && p.tokens[0] == name)
        {
            return &p.tokens[4];
        }
    }
    return nullptr;
}

NodeType ClassToType(const std::string& cls)
{
    if (cls == "LimbNode" || cls == "Limb" || cls == "Root")
    {
        return NodeType::Skeleton;
    }
    if (cls == "Null")
    {
        return NodeType::Null;
    }
    if (cls == "Mesh")
    {
        return NodeType::Mesh;
    }
    if (cls == "LodGroup")
    {
        return NodeType::LodGroup;
    }
    return NodeType::None;
}

// Follows every model's parent connection up to the root; false with the reason when models parent each
// other or nest deeper than the limit. Each model has at most one parent here.
bool CheckHierarchy(const std::unordered_map<std::uint64_t, std::uint64_t>& parentOf, std::string& refusal)
{
    std::unordered_map<std::uint64_t, std::size_t> depthOf;  // models whose chain was followed before
    std::vector<std::uint64_t> path;
    std::unordered_set<std::uint64_t> onPath;
    for (const auto& entry : parentOf)
    {
        path.clear();
        onPath.clear();
        std::uint64_t current = entry.first;
        std::size_t depth = 0;
        while (true)
        {
            if (const auto known = depthOf.find(current); known != depthOf.end())
            {
                depth = known->second;
                break;
            }
            const auto up = parentOf.find(current);
            if (up == parentOf.end())
            {
                break;  // the root, or a model connected to nothing
            }
            if (!onPath.insert(current).second)
            {
                refusal = "the file's models parent each other";
                return false;
            }
            path.push_back(current);
            current = up->second;
        }
        for (std::size_t i = path.size(); i-- > 0;)
        {
            if (++depth > FbxClassScanner::MaxModelDepth)
            {
                refusal = "the file's models nest deeper than " +
                          std::to_string(FbxClassScanner::MaxModelDepth) + " levels";
                return false;
            }
            depthOf.emplace(path[i], depth);
        }
    }
    return true;
}

// The reader makes one bone for each joint name of a skin, and hands the mesh that bone once for every
// cluster of the skin that links a joint of that name; the mesh then frees it as often. So no two of a
// skin's clusters (a cluster connected twice counts twice) may link joints of one name. Every model linked
// to a cluster counts, not only the one the reader takes: that is as sound, and a cluster links one joint.
bool CheckSkinJoints(const std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>& clustersOfSkin,
                     const std::unordered_map<std::uint64_t, std::vector<std::size_t>>& linksOfCluster,
                     ScanResult& result)
{
    std::unordered_set<std::string_view> skinNames;
    std::unordered_set<std::string_view> clusterNames;
    for (const auto& [skin, clusters] : clustersOfSkin)
    {
        skinNames.clear();
        for (const std::uint64_t cluster : clusters)
        {
            const auto links = linksOfCluster.find(cluster);
            if (links == linksOfCluster.end())
            {
                continue;
            }
            clusterNames.clear();
            for (const std::size_t model : links->second)
            {
                clusterNames.insert(result.models[model].name);
            }
            for (const std::string_view name : clusterNames)
            {
                if (!skinNames.insert(name).second)
                {
                    result.refusal = "two clusters of a skin link joints of one name";
                    return false;
                }
            }
        }
    }
    return true;
}

bool IsString(const FbxRecord& record, std::size_t index)
{
    return index < record.tokens.size() && (record.kinds[index] == '"' || record.kinds[index] == 'S');
}

std::optional<std::uint64_t> IdAt(const FbxRecord& record, std::size_t index)
{
    return index < record.tokens.size() ? ParseFbxId(record.tokens[index], record.kinds[index])
                                        : std::nullopt;
}

// A token as the reader's typed parsing takes it (binary tokens by their type; ASCII words by their text:
// integers are a sign and digits, 64-bit integers start with a digit after the sign, reals start with a
// digit, a point or comma and a digit, "nan" or "inf", or are too long to be read at all).
bool IsInteger(const FbxRecord& record, std::size_t index)
{
    if (index >= record.tokens.size() || (record.kinds[index] != 'w' && record.kinds[index] != 'I'))
    {
        return false;
    }
    const std::string& text = record.tokens[index];
    const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return record.kinds[index] == 'I' || text.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool IsInteger64(const FbxRecord& record, std::size_t index)
{
    if (index >= record.tokens.size() || (record.kinds[index] != 'w' && record.kinds[index] != 'L'))
    {
        return false;
    }
    const std::string& text = record.tokens[index];
    const std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return record.kinds[index] == 'L' || (first < text.size() && text[first] >= '0' && text[first] <= '9');
}

bool IsReal(const FbxRecord& record, std::size_t index)
{
    if (index >= record.tokens.size())
    {
        return false;
    }
    if (record.kinds[index] != 'w')
    {
        return record.kinds[index] == 'F' || record.kinds[index] == 'D';
    }
    const std::string& text = record.tokens[index];
    if (text.size() > 31)
    {
        return true;
    }
    std::string rest = text.substr(!text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0);
    const auto isDigit = [&rest](std::size_t i)
    { return i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; };
    for (char& c : rest)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return rest.starts_with("nan") || rest.starts_with("inf") || isDigit(0) ||
           ((rest.starts_with('.') || rest.starts_with(',')) && isDigit(1));
}

// A "P" entry of a property block the reader would fail on when the property is asked for: a name or type
// that is no string, fewer values than the type has, or a value its type cannot read.
bool IsReadableProperty(const FbxRecord& p)
{
    if (p.tokens.size() < 4)
    {
        return true;  // no name: the reader never looks at it
    }
    if (!IsString(p, 0) || !IsString(p, 1))
    {
        return false;
    }
    const std::string& type = p.tokens[1];
    const auto reals = [&p](std::size_t count)
    {
        for (std::size_t i = 4; i < 4 + count; ++i)
        {
            if (!IsReal(p, i))
            {
                return false;
            }
        }
        return true;
    };
    if (type == "KString")
    {
        return IsString(p, 4);
    }
    if (type == "bool" || type == "Bool" || type == "int" || type == "Int" || type == "enum" ||
        type == "Enum" || type == "Integer")
    {
        return IsInteger(p, 4);
    }
    if (type == "ULongLong")
    {
        return IdAt(p, 4).has_value();
    }
    if (type == "KTime")
    {
        return IsInteger64(p, 4);
    }
    if (type == "Vector3D" || type == "ColorRGB" || type == "Vector" || type == "Color" ||
        type == "Lcl Translation" || type == "Lcl Rotation" || type == "Lcl Scaling")
    {
        return reals(3);
    }
    if (type == "double" || type == "Number" || type == "float" || type == "Float" || type == "FieldOfView" ||
        type == "UnitScaleFactor")
    {
        return reals(1);
    }
    if (type == "ColorAndAlpha")
    {
        return reals(4);
    }
    return true;  // other types are not read
}

// The reader copies every property of a model that it has not read itself into its node's metadata, which
// holds no time and no colour with alpha: on either it stops the process. None of the properties it reads
// of a model itself is of these types, so a model holding one is refused whatever its name.
bool HoldsAPropertyItsNodeCannotKeep(const FbxRecord& model)
{
    for (const FbxRecord& block : model.children)
    {
        if (block.key != "Properties70")
        {
            continue;
        }
        for (const FbxRecord& p : block.children)
        {
            if (p.key == "P" && p.tokens.size() >= 4 && !p.tokens[0].empty() && IsString(p, 1) &&
                (p.tokens[1] == "KTime" || p.tokens[1] == "ColorAndAlpha"))
            {
                return true;
            }
        }
    }
    return false;
}

// Every property block anywhere in the file: the reader reads properties while it converts, where a
// failure leaves the scene it was building allocated.
bool PropertiesReadable(const std::vector<FbxRecord>& records)
{
    for (const FbxRecord& record : records)
    {
        if (record.key == "Properties70")
        {
            for (const FbxRecord& p : record.children)
            {
                if (p.key == "P" && !IsReadableProperty(p))
                {
                    return false;
                }
            }
        }
        if (!PropertiesReadable(record.children))
        {
            return false;
        }
    }
    return true;
}

// The first record of that name, as the reader looks records up.
const FbxRecord* FindRecord(const std::vector<FbxRecord>& records, std::string_view key)
{
    for (const FbxRecord& record : records)
    {
        if (record.key == key)
        {
            return &record;
        }
    }
    return nullptr;
}

// What the reader requires of the object and connection records once it has started to build its
// document: there, a failure would leave what it built so far allocated. Empty when the records qualify
// (or the reader stops before building anything: no "Objects" block).
std::string ReaderRefusal(const std::vector<FbxRecord>& root, const FbxRecord* objects,
                          const FbxRecord* connections)
{
    if (objects == nullptr || !objects->hasBlock)
    {
        return {};
    }
    if (!PropertiesReadable(root))
    {
        return "a property does not hold what its type needs";
    }
    std::unordered_set<std::uint64_t> ids;
    for (const FbxRecord& object : objects->children)
    {
        const auto id = IdAt(object, 0);
        if (!id || *id == 0)
        {
            return "an object record has no id";
        }
        if (!ids.insert(*id).second)
        {
            return "two objects share an id";
        }
        // The reader checks these outside its guard for a failing object, so it would stop converting.
        if (!IsString(object, 1) || !IsString(object, 2))
        {
            return "an object record has no name or class";
        }
        if (object.key == "Model" && HoldsAPropertyItsNodeCannotKeep(object))
        {
            return "a model holds a time or a colour with alpha among its properties";
        }
    }
    // Every curve counts, not only those that animate a rotation: that is as sound and needs no
    // connections, and the other curves of real clips move far less than half a turn between keys.
    std::uint64_t keySteps = 0;
    for (const FbxRecord& object : objects->children)
    {
        const FbxRecord* values = object.key == "AnimationCurve" ? object.Child("KeyValueFloat") : nullptr;
        if (values != nullptr)
        {
            keySteps = std::min(MaxKeySteps, keySteps + values->keySteps);
        }
    }
    if (keySteps > FbxClassScanner::MaxCurveKeySteps)
    {
        return "the animation curves turn through more than " +
               std::to_string(FbxClassScanner::MaxCurveKeySteps) + " half turns between their keys";
    }
    if (connections == nullptr || !connections->hasBlock)
    {
        return "the file has no connections block";
    }
    for (const FbxRecord& connection : connections->children)
    {
        if (connection.key != "C")
        {
            continue;
        }
        if (!IsString(connection, 0))
        {
            return "a connection has no type";
        }
        const std::string& type = connection.tokens[0];
        if (type != "PP" &&
            (!IdAt(connection, 1) || !IdAt(connection, 2) || (type == "OP" && !IsString(connection, 3))))
        {
            return "a connection does not name what it connects";
        }
    }
    return {};
}

void Interpret(const std::vector<FbxRecord>& root, ScanResult& result)
{
    const FbxRecord* objects = FindRecord(root, "Objects");
    const FbxRecord* connections = FindRecord(root, "Connections");
    result.refusal = ReaderRefusal(root, objects, connections);
    // Without an objects block the reader stops at once, and there is nothing to read here either.
    if (objects == nullptr || !objects->hasBlock || !result.refusal.empty())
    {
        return;
    }

    std::unordered_map<std::uint64_t, int> materialById;
    std::unordered_map<std::uint64_t, const FbxRecord*> textureById;
    std::unordered_map<std::uint64_t, const FbxRecord*> layeredById;
    std::unordered_map<std::uint64_t, const FbxRecord*> lodAttributeById;
    std::unordered_map<std::uint64_t, const FbxRecord*> clusterById;  // their "Indexes" records
    std::unordered_set<std::uint64_t> clusterIds;                     // every cluster
    std::unordered_set<std::uint64_t> skinIds;
    std::unordered_map<std::uint64_t, std::uint64_t> vertexCountById;  // mesh geometries with vertices
    for (const FbxRecord& object : objects->children)
    {
        const auto id = IdAt(object, 0);
        if (!id || object.tokens.size() < 2)
        {
            continue;
        }
        if (object.key == "Model" && object.tokens.size() >= 3)
        {
            result.modelById.emplace(*id, result.models.size());
            result.models.push_back(
                ScannedModel{*id, StripClass(object.tokens[1]), ClassToType(object.tokens[2]), {}, {}});
        }
        else if (object.key == "NodeAttribute" && object.tokens.size() >= 3 && object.tokens[2] == "LodGroup")
        {
            lodAttributeById.emplace(*id, &object);
        }
        else if (object.key == "Material")
        {
            materialById.emplace(*id, static_cast<int>(result.materials.size()));
            result.materials.push_back(Material{StripClass(object.tokens[1]), {}});
        }
        else if (object.key == "Deformer" && object.tokens.size() >= 3 && object.tokens[2] == "Cluster")
        {
            clusterIds.insert(*id);
            if (const FbxRecord* indexes = object.Child("Indexes");
                indexes != nullptr && indexes->arrayValues > 0)
            {
                clusterById.emplace(*id, indexes);
            }
        }
        else if (object.key == "Deformer" && object.tokens.size() >= 3 && object.tokens[2] == "Skin")
        {
            skinIds.insert(*id);
        }
        else if (object.key == "Geometry" && object.tokens.size() >= 3 && object.tokens[2] == "Mesh")
        {
            if (const FbxRecord* vertices = object.Child("Vertices"))
            {
                vertexCountById.emplace(*id, vertices->arrayValues / 3);
            }
        }
        else if (object.key == "Texture")
        {
            textureById.emplace(*id, &object);
        }
        else if (object.key == "LayeredTexture")
        {
            layeredById.emplace(*id, &object);
        }
        else if (object.key == "AnimationStack")
        {
            if (result.stackCount++ == 0)
            {
                result.firstStackName = StripClass(object.tokens[1]);
                const std::string* start = PropertyValue(object, "LocalStart");
                const std::string* stop = PropertyValue(object, "LocalStop");
                if (start != nullptr && stop != nullptr)
                {
                    result.firstStackHasTimes = true;
                    result.firstStackStart = ToDouble(*start) / KTimePerSecond;
                    result.firstStackStop = ToDouble(*stop) / KTimePerSecond;
                }
            }
        }
    }

    const auto textureRef = [](const FbxRecord& texture)
    {
        TextureRef ref;
        if (const FbxRecord* file = texture.Child("FileName"); file != nullptr && !file->tokens.empty())
        {
            ref.fileName = file->tokens[0];
        }
        if (const FbxRecord* file = texture.Child("RelativeFilename");
            file != nullptr && !file->tokens.empty())
        {
            ref.relativeFileName = file->tokens[0];
        }
        return ref;
    };

    // Every connection from a model to a model or to the root (0) makes a parent, whatever its type:
    // readers build their node trees from all of them.
    std::unordered_map<std::uint64_t, std::uint64_t> parentOf;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> clusterSkins;
    std::unordered_multimap<std::uint64_t, std::uint64_t> skinGeometries;
    // Skin id -> its clusters, once for every connection, in file order; cluster id -> the models linked to
    // it.
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> clustersOfSkin;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> linksOfCluster;
    for (const FbxRecord& c : connections->children)
    {
        const auto child = IdAt(c, 1);
        const auto parent = IdAt(c, 2);
        if (c.key != "C" || c.tokens[0] == "PP" || !child || !parent)
        {
            continue;
        }
        if (clusterById.contains(*child) && skinIds.contains(*parent))
        {
            clusterSkins.emplace_back(*child, *parent);
        }
        else if (skinIds.contains(*child) && vertexCountById.contains(*parent))
        {
            skinGeometries.emplace(*child, *parent);
        }
        if (clusterIds.contains(*child) && skinIds.contains(*parent))
        {
            clustersOfSkin[*parent].push_back(*child);
        }
        const auto model = result.modelById.find(*parent);
        if (const auto linked = result.modelById.find(*child);
            linked != result.modelById.end() && clusterIds.contains(*parent))
        {
            linksOfCluster[*parent].push_back(linked->second);
        }
        if (const auto childModel = result.modelById.find(*child);
            childModel != result.modelById.end() && (*parent == 0 || model != result.modelById.end()))
        {
            if (!parentOf.emplace(*child, *parent).second)
            {
                result.refusal = "a model of the file has more than one parent";
                return;
            }
            result.childrenOf[*parent].push_back(childModel->second);
        }
        if (c.tokens[0] == "OO" && model != result.modelById.end())
        {
            ScannedModel& target = result.models[model->second];
            if (const auto material = materialById.find(*child); material != materialById.end())
            {
                target.materials.push_back(material->second);
            }
            else if (const auto lod = lodAttributeById.find(*child); lod != lodAttributeById.end())
            {
                for (int level = 0;; ++level)
                {
                    const std::string* value =
                        PropertyValue(*lod->second, "Thresholds|Level" + std::to_string(level));
                    if (value == nullptr)
                    {
                        break;
                    }
                    target.lodThresholds.push_back(ToDouble(*value));
                }
            }
        }
        const auto material = materialById.find(*parent);
        if (c.tokens[0] == "OP" && material != materialById.end())
        {
            Material& target = result.materials[static_cast<std::size_t>(material->second)];
            if (const auto texture = textureById.find(*child); texture != textureById.end())
            {
                target.channels.emplace_back(c.tokens[3], textureRef(*texture->second));
            }
            else if (layeredById.contains(*child))
            {
                TextureRef layered;
                layered.layered = true;
                target.channels.emplace_back(c.tokens[3], layered);
            }
        }
    }
    if (!CheckHierarchy(parentOf, result.refusal))
    {
        return;
    }
    if (!CheckSkinJoints(clustersOfSkin, linksOfCluster, result))
    {
        return;
    }
    // The reader takes every weight index of a cluster for a vertex of the geometry its skin deforms, and
    // stops the process on one that is not.
    for (const auto& [cluster, skin] : clusterSkins)
    {
        const FbxRecord& indexes = *clusterById.at(cluster);
        const auto [first, last] = skinGeometries.equal_range(skin);
        for (auto geometry = first; geometry != last; ++geometry)
        {
            const std::uint64_t vertices = vertexCountById.at(geometry->second);
            if (vertices == 0 || indexes.largestIndex.value_or(0) >= vertices)
            {
                result.refusal = "a skin cluster weights a vertex its geometry does not have";
                return;
            }
        }
    }
    result.valid = true;
}
}  // namespace

ScanResult FbxClassScanner::Scan(std::string_view file, const StopRequest& stop)
{
    ScanResult result;
    std::vector<FbxRecord> root;
    result.parsed = ParseFbxRecords(file, root, stop);
    if (result.parsed)
    {
        Interpret(root, result);
    }
    return result;
}
}  // namespace Kiv::Fbx
