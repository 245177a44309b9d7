#include "platform/fbx/FbxClassScanner.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

namespace Kiv::Fbx
{
namespace
{
constexpr double KTimePerSecond = 46186158000.0;
constexpr std::string_view BinaryMagic{"Kaydara FBX Binary  \0", 21};
constexpr int MaxDepth = 64;

struct Element
{
    std::string key;
    std::vector<std::string> tokens;
    std::vector<Element> children;

    const Element* Child(std::string_view name) const
    {
        for (const Element& child : children)
        {
            if (child.key == name)
            {
                return &child;
            }
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------------------------------------------
// ASCII: "Key: token, token {" ... "}" with ';' comments. Array bodies ("*N { a: ... }") are skipped.
class AsciiParser
{
public:
    explicit AsciiParser(std::string_view text) : text_(text) {}

    bool Parse(std::vector<Element>& root)
    {
        std::vector<std::vector<Element>*> stack{&root};
        Element* current = nullptr;
        while (true)
        {
            SkipSpace();
            if (pos_ >= text_.size())
            {
                return stack.size() == 1;
            }
            const char c = text_[pos_];
            if (c == '{')
            {
                ++pos_;
                if (current == nullptr || stack.size() > MaxDepth)
                {
                    return false;
                }
                if (!current->tokens.empty() && current->tokens.back().starts_with('*'))
                {
                    if (!SkipBlock())
                    {
                        return false;
                    }
                    current = nullptr;
                    continue;
                }
                stack.push_back(&current->children);
                current = nullptr;
            }
            else if (c == '}')
            {
                ++pos_;
                if (stack.size() == 1)
                {
                    return false;
                }
                stack.pop_back();
                current = nullptr;
            }
            else if (c == ',')
            {
                ++pos_;
            }
            else if (c == '"')
            {
                const std::size_t end = text_.find('"', pos_ + 1);
                if (end == std::string_view::npos || current == nullptr)
                {
                    return false;
                }
                current->tokens.emplace_back(text_.substr(pos_ + 1, end - pos_ - 1));
                pos_ = end + 1;
            }
            else
            {
                const std::size_t start = pos_;
                while (pos_ < text_.size() && !IsDelimiter(text_[pos_]))
                {
                    ++pos_;
                }
                if (pos_ == start)
                {
                    return false;
                }
                std::string_view word = text_.substr(start, pos_ - start);
                if (pos_ < text_.size() && text_[pos_] == ':')
                {
                    ++pos_;
                    stack.back()->push_back(Element{std::string(word), {}, {}});
                    current = &stack.back()->back();
                }
                else if (current != nullptr)
                {
                    current->tokens.emplace_back(word);
                }
                else
                {
                    return false;
                }
            }
        }
    }

private:
    static bool IsDelimiter(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '{' || c == '}' ||
               c == '"' || c == ':' || c == ';';
    }

    void SkipSpace()
    {
        while (pos_ < text_.size())
        {
            const char c = text_[pos_];
            if (c == ';')
            {
                const std::size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            }
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            {
                ++pos_;
            }
            else
            {
                return;
            }
        }
    }

    bool SkipBlock()
    {
        const std::size_t end = text_.find('}', pos_);
        if (end == std::string_view::npos)
        {
            return false;
        }
        pos_ = end + 1;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Binary FBX 7.x: node records with typed properties; arrays and raw data are skipped.
class BinaryParser
{
public:
    explicit BinaryParser(std::string_view data) : data_(data) {}

    bool Parse(std::vector<Element>& root)
    {
        if (data_.size() < 27)
        {
            return false;
        }
        std::uint32_t version = 0;
        std::memcpy(&version, data_.data() + 23, 4);
        wide_ = version >= 7500;
        std::size_t pos = 27;
        // The top-level list must close with its null record: a file cut short does not.
        bool closed = false;
        return ParseList(pos, data_.size(), root, 0, &closed) && closed;
    }

private:
    template <typename T>
    std::optional<T> Read(std::size_t& pos, std::size_t end) const
    {
        if (pos + sizeof(T) > end)
        {
            return std::nullopt;
        }
        T value;
        std::memcpy(&value, data_.data() + pos, sizeof(T));
        pos += sizeof(T);
        return value;
    }

    std::optional<std::uint64_t> ReadOffset(std::size_t& pos, std::size_t end) const
    {
        if (wide_)
        {
            return Read<std::uint64_t>(pos, end);
        }
        const auto value = Read<std::uint32_t>(pos, end);
        return value ? std::optional<std::uint64_t>(*value) : std::nullopt;
    }

    bool ParseList(std::size_t& pos, std::size_t end, std::vector<Element>& out, int depth,
                   bool* closed = nullptr)
    {
        if (depth > MaxDepth)
        {
            return false;
        }
        while (pos < end)
        {
            const auto recordEnd = ReadOffset(pos, end);
            const auto propertyCount = ReadOffset(pos, end);
            const auto propertyBytes = ReadOffset(pos, end);
            const auto nameLength = Read<std::uint8_t>(pos, end);
            if (!recordEnd || !propertyCount || !propertyBytes || !nameLength)
            {
                return false;
            }
            if (*recordEnd == 0)
            {
                if (closed != nullptr)
                {
                    *closed = true;
                }
                return true;  // the null record that closes a list
            }
            if (*recordEnd > end || *recordEnd < pos || pos + *nameLength > *recordEnd)
            {
                return false;
            }
            Element element;
            element.key.assign(data_.data() + pos, *nameLength);
            pos += *nameLength;
            const std::size_t propertiesEnd = pos + *propertyBytes;
            if (propertiesEnd > *recordEnd || propertiesEnd < pos)
            {
                return false;
            }
            for (std::uint64_t i = 0; i < *propertyCount; ++i)
            {
                if (!ReadProperty(pos, propertiesEnd, element.tokens))
                {
                    return false;
                }
            }
            pos = propertiesEnd;
            if (pos < *recordEnd && !ParseList(pos, *recordEnd, element.children, depth + 1))
            {
                return false;
            }
            pos = *recordEnd;
            out.push_back(std::move(element));
        }
        return true;
    }

    // Every property type of the format: the scalars Y, C, I, L, F and D, the arrays f, d, l, i, b and c
    // (skipped by their byte length, whatever their encoding), strings S and raw data R.
    bool ReadProperty(std::size_t& pos, std::size_t end, std::vector<std::string>& tokens)
    {
        const auto type = Read<char>(pos, end);
        if (!type)
        {
            return false;
        }
        switch (*type)
        {
            case 'Y':
            {
                const auto v = Read<std::int16_t>(pos, end);
                return v && (tokens.push_back(std::to_string(*v)), true);
            }
            case 'C':
            {
                const auto v = Read<std::uint8_t>(pos, end);
                return v && (tokens.push_back(std::to_string(*v)), true);
            }
            case 'I':
            {
                const auto v = Read<std::int32_t>(pos, end);
                return v && (tokens.push_back(std::to_string(*v)), true);
            }
            case 'L':
            {
                const auto v = Read<std::int64_t>(pos, end);
                return v && (tokens.push_back(std::to_string(*v)), true);
            }
            case 'F':
            {
                const auto v = Read<float>(pos, end);
                return v && (tokens.push_back(std::to_string(*v)), true);
            }
            case 'D':
            {
                const auto v = Read<double>(pos, end);
                return v && (tokens.push_back(std::to_string(*v)), true);
            }
            case 'f':
            case 'd':
            case 'l':
            case 'i':
            case 'b':
            case 'c':
            {
                const auto count = Read<std::uint32_t>(pos, end);
                const auto encoding = Read<std::uint32_t>(pos, end);
                const auto bytes = Read<std::uint32_t>(pos, end);
                if (!count || !encoding || !bytes || pos + *bytes > end)
                {
                    return false;
                }
                pos += *bytes;
                tokens.push_back("*" + std::to_string(*count));
                return true;
            }
            case 'S':
            case 'R':
            {
                const auto length = Read<std::uint32_t>(pos, end);
                if (!length || pos + *length > end)
                {
                    return false;
                }
                std::string text(data_.data() + pos, *length);
                pos += *length;
                // Binary names are "Name\0\1Class"; spell them as the ASCII form "Class::Name".
                const std::size_t separator = text.find(std::string_view("\0\1", 2));
                if (separator != std::string::npos)
                {
                    text = text.substr(separator + 2) + "::" + text.substr(0, separator);
                }
                tokens.push_back(std::move(text));
                return true;
            }
            default:
                return false;
        }
    }

    std::string_view data_;
    bool wide_ = false;
};

// ---------------------------------------------------------------------------------------------------
std::string StripClass(const std::string& name)
{
    const std::size_t separator = name.find("::");
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

std::optional<std::int64_t> ToInteger(const std::string& token)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{})
    {
        return std::nullopt;
    }
    return value;
}

double ToDouble(const std::string& token)
{
    double value = 0.0;
    std::from_chars(token.data(), token.data() + token.size(), value);
    return value;
}

// The value of a "P:" property entry (name, type, label, flags, value...).
const std::string* PropertyValue(const Element& object, std::string_view name)
{
    const Element* properties = object.Child("Properties70");
    if (properties == nullptr)
    {
        return nullptr;
    }
    for (const Element& p : properties->children)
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
bool CheckHierarchy(const std::unordered_map<std::int64_t, std::int64_t>& parentOf, std::string& refusal)
{
    std::unordered_map<std::int64_t, std::size_t> depthOf;  // models whose chain was followed before
    std::vector<std::int64_t> path;
    std::unordered_set<std::int64_t> onPath;
    for (const auto& entry : parentOf)
    {
        path.clear();
        onPath.clear();
        std::int64_t current = entry.first;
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

void Interpret(const std::vector<Element>& root, ScanResult& result)
{
    const Element* objects = nullptr;
    const Element* connections = nullptr;
    for (const Element& e : root)
    {
        if (e.key == "Objects")
        {
            objects = &e;
        }
        else if (e.key == "Connections")
        {
            connections = &e;
        }
    }
    if (objects == nullptr)
    {
        return;
    }

    std::unordered_map<std::int64_t, int> materialById;
    std::unordered_map<std::int64_t, const Element*> textureById;
    std::unordered_map<std::int64_t, const Element*> layeredById;
    std::unordered_map<std::int64_t, const Element*> lodAttributeById;
    for (const Element& object : objects->children)
    {
        if (object.tokens.size() < 2)
        {
            continue;
        }
        const auto id = ToInteger(object.tokens[0]);
        if (!id)
        {
            continue;
        }
        if (object.key == "Model" && object.tokens.size() >= 3)
        {
            if (result.modelById.emplace(*id, result.models.size()).second)
            {
                result.models.push_back(
                    ScannedModel{*id, StripClass(object.tokens[1]), ClassToType(object.tokens[2]), {}, {}});
            }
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

    const auto textureRef = [](const Element& texture)
    {
        TextureRef ref;
        if (const Element* file = texture.Child("FileName"); file != nullptr && !file->tokens.empty())
        {
            ref.fileName = file->tokens[0];
        }
        if (const Element* file = texture.Child("RelativeFilename"); file != nullptr && !file->tokens.empty())
        {
            ref.relativeFileName = file->tokens[0];
        }
        return ref;
    };

    // Every connection from a model to a model or to the root (0) makes a parent, whatever its type:
    // readers build their node trees from all of them.
    std::unordered_map<std::int64_t, std::int64_t> parentOf;
    if (connections != nullptr)
    {
        for (const Element& c : connections->children)
        {
            if (c.key != "C" || c.tokens.size() < 3)
            {
                continue;
            }
            const auto child = ToInteger(c.tokens[1]);
            const auto parent = ToInteger(c.tokens[2]);
            if (!child || !parent)
            {
                continue;
            }
            const auto model = result.modelById.find(*parent);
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
            if (c.tokens[0] == "OP" && c.tokens.size() >= 4 && material != materialById.end())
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
    }
    if (!CheckHierarchy(parentOf, result.refusal))
    {
        return;
    }
    result.valid = true;
}
}  // namespace

ScanResult FbxClassScanner::Scan(std::string_view file)
{
    ScanResult result;
    std::vector<Element> root;
    bool parsed = false;
    if (file.substr(0, BinaryMagic.size()) == BinaryMagic)
    {
        parsed = BinaryParser(file).Parse(root);
    }
    else
    {
        parsed = AsciiParser(file).Parse(root);
    }
    result.parsed = parsed;
    if (parsed)
    {
        Interpret(root, result);
    }
    return result;
}
}  // namespace Kiv::Fbx
