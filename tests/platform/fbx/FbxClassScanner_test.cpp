#include "platform/fbx/FbxClassScanner.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/fbx/FbxRecords.h"

namespace
{
using Kiv::Fbx::FbxClassScanner;
using Kiv::Fbx::NodeType;
using Kiv::Fbx::ScanResult;

std::string ReadFixture(const char* name)
{
    std::ifstream file(std::string(KIV_FBX_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first model of that name (the tests' files name their models uniquely unless they test names).
const Kiv::Fbx::ScannedModel& Model(const ScanResult& result, const std::string& name)
{
    for (const Kiv::Fbx::ScannedModel& model : result.models)
    {
        if (model.name == name)
        {
            return model;
        }
    }
    throw std::runtime_error("no model " + name);
}

TEST(FbxClassScanner, ReadsAsciiClassesMaterialsAndStacks)
{
    const ScanResult rig = FbxClassScanner::Scan(ReadFixture("rig.fbx"));
    ASSERT_TRUE(rig.parsed);
    ASSERT_TRUE(rig.valid);
    const std::pair<const char*, NodeType> types[] = {{"Rig:Hips", NodeType::Skeleton},
                                                      {"Rig:Helper", NodeType::Null},
                                                      {"Rig:Hand_R_socket", NodeType::Null},
                                                      {"Body", NodeType::Mesh}};
    for (const auto& [name, type] : types)
    {
        EXPECT_EQ(Model(rig, name).type, type) << name;
    }
    ASSERT_EQ(rig.materials.size(), 1u);
    EXPECT_EQ(rig.materials[0].name, "M_Rig");
    EXPECT_EQ(Model(rig, "Body").materials, std::vector<int>{0});
    EXPECT_EQ(rig.stackCount, 1);
    EXPECT_EQ(rig.firstStackName, "Wave");
    EXPECT_TRUE(rig.firstStackHasTimes);
    EXPECT_DOUBLE_EQ(rig.firstStackStart, 0.0);
    EXPECT_DOUBLE_EQ(rig.firstStackStop, 1.0);

    const ScanResult lod = FbxClassScanner::Scan(ReadFixture("lod.fbx"));
    EXPECT_EQ(Model(lod, "Hull_LOD").type, NodeType::LodGroup);
    EXPECT_EQ(Model(lod, "Hull_LOD").lodThresholds, (std::vector<double>{500.0, 1500.0}));

    const ScanResult materials = FbxClassScanner::Scan(ReadFixture("materials.fbx"));
    ASSERT_EQ(materials.materials.size(), 3u);
    const Kiv::Fbx::TextureRef* diffuse = materials.materials[0].FindChannel("DiffuseColor");
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->relativeFileName, "textures\\wood\\oak.tga");
    EXPECT_EQ(diffuse->fileName, "C:/art/textures/wood/oak.tga");
    const Kiv::Fbx::TextureRef* layered = materials.materials[2].FindChannel("SpecularColor");
    ASSERT_NE(layered, nullptr);
    EXPECT_TRUE(layered->layered);
    EXPECT_EQ(Model(materials, "Multi").materials, (std::vector<int>{0, 1, 2}));
}

TEST(FbxClassScanner, RefusesBrokenText)
{
    const std::string whole = ReadFixture("rig.fbx");
    const std::string inputs[] = {
        whole.substr(0, whole.size() / 2),  // truncated inside a block
        "Objects: {\n}\n}\n",               // a closing brace too many
        "Objects: {\n Model: 1, \"Model::A\", \"Null\" {\n",
        "Objects: {\n Vertices: *3 {\n a: 1,2,3\n",  // an array that never closes
    };
    for (const std::string& input : inputs)
    {
        EXPECT_FALSE(FbxClassScanner::Scan(input).parsed) << input.substr(0, 40);
    }
    // The reader needs at least one record.
    EXPECT_FALSE(FbxClassScanner::Scan("; only a comment\n").parsed);
}

// Writes binary FBX 7.4 records (32-bit offsets).
class BinaryWriter
{
public:
    using Property = std::variant<std::int64_t, double, std::string>;

    BinaryWriter()
    {
        out_.append("Kaydara FBX Binary  \0\x1a\0", 23);
        Put<std::uint32_t>(7400);
    }

    void Begin(const std::string& name, const std::vector<Property>& properties)
    {
        const std::size_t start = out_.size();
        open_.push_back(start);
        Put<std::uint32_t>(0);
        Put<std::uint32_t>(static_cast<std::uint32_t>(properties.size()));
        Put<std::uint32_t>(0);
        out_.push_back(static_cast<char>(name.size()));
        out_ += name;
        const std::size_t propertiesStart = out_.size();
        for (const Property& p : properties)
        {
            if (const auto* i = std::get_if<std::int64_t>(&p))
            {
                out_.push_back('L');
                Put(*i);
            }
            else if (const auto* d = std::get_if<double>(&p))
            {
                out_.push_back('D');
                Put(*d);
            }
            else
            {
                const std::string& s = std::get<std::string>(p);
                out_.push_back('S');
                Put<std::uint32_t>(static_cast<std::uint32_t>(s.size()));
                out_ += s;
            }
        }
        const auto length = static_cast<std::uint32_t>(out_.size() - propertiesStart);
        std::memcpy(&out_[start + 8], &length, 4);
        children_.push_back(false);
    }

    // One array property as a file holds it: its type, the count it declares and its body (a zlib stream
    // when deflated), which need not agree.
    struct ArrayProperty
    {
        char type = 'd';
        std::uint32_t count = 0;
        bool deflated = false;
        std::string body;
    };

    // An array property of doubles ('d') or floats ('f'), raw or deflated.
    void Array(const std::string& name, const std::vector<double>& values, char type = 'd',
               bool deflated = false)
    {
        std::string raw;
        for (double v : values)
        {
            if (type == 'f')
            {
                Put(static_cast<float>(v), raw);
            }
            else
            {
                Put(v, raw);
            }
        }
        Arrays(name,
               {{type, static_cast<std::uint32_t>(values.size()), deflated, deflated ? Deflate(raw) : raw}});
    }

    // A record holding only the given array properties.
    void Arrays(const std::string& name, const std::vector<ArrayProperty>& arrays)
    {
        Begin(name, {});
        const std::size_t propertiesStart = out_.size();
        for (const ArrayProperty& array : arrays)
        {
            out_.push_back(array.type);
            Put<std::uint32_t>(array.count);
            Put<std::uint32_t>(array.deflated ? 1 : 0);
            Put<std::uint32_t>(static_cast<std::uint32_t>(array.body.size()));
            out_ += array.body;
        }
        const std::size_t start = open_.back();
        const auto count = static_cast<std::uint32_t>(arrays.size());
        std::memcpy(&out_[start + 4], &count, 4);
        const auto length = static_cast<std::uint32_t>(out_.size() - propertiesStart);
        std::memcpy(&out_[start + 8], &length, 4);
        End();
    }

    static std::string Deflate(const std::string& raw)
    {
        std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
        uLongf packedSize = static_cast<uLongf>(packed.size());
        compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                 reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
        packed.resize(packedSize);
        return packed;
    }

    void End()
    {
        const std::size_t start = open_.back();
        open_.pop_back();
        if (children_.back())
        {
            out_.append(13, '\0');
        }
        children_.pop_back();
        if (!children_.empty())
        {
            children_.back() = true;
        }
        const auto end = static_cast<std::uint32_t>(out_.size());
        std::memcpy(&out_[start], &end, 4);
    }

    void Leaf(const std::string& name, const std::vector<Property>& properties)
    {
        Begin(name, properties);
        End();
    }

    std::string Finish()
    {
        out_.append(13, '\0');
        return out_;
    }

private:
    template <typename T>
    void Put(T value)
    {
        Put(value, out_);
    }

    template <typename T>
    static void Put(T value, std::string& out)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }

    std::string out_;
    std::vector<std::size_t> open_;
    std::vector<bool> children_;
};

std::string BinaryScene()
{
    using namespace std::string_literals;
    BinaryWriter w;
    w.Begin("Objects", {});
    w.Leaf("Model", {std::int64_t{10}, "Rig:Hips\0\1Model"s, "LimbNode"s});
    w.Begin("Model", {std::int64_t{11}, "Far\0\1Model"s, "LodGroup"s});
    w.Leaf("Version", {std::int64_t{232}});
    w.End();
    w.Begin("NodeAttribute", {std::int64_t{12}, "\0\1NodeAttribute"s, "LodGroup"s});
    w.Begin("Properties70", {});
    w.Leaf("P", {"Thresholds|Level0"s, "Distance"s, ""s, ""s, 250.0});
    w.End();
    w.End();
    w.Begin("Geometry", {std::int64_t{13}, "\0\1Geometry"s, "Mesh"s});
    w.Array("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.End();
    w.Leaf("Material", {std::int64_t{14}, "M_Bin\0\1Material"s, ""s});
    w.End();
    w.Begin("Connections", {});
    w.Leaf("C", {"OO"s, std::int64_t{12}, std::int64_t{11}});
    w.Leaf("C", {"OO"s, std::int64_t{14}, std::int64_t{10}});
    w.End();
    return w.Finish();
}

TEST(FbxClassScanner, ReadsBinaryRecords)
{
    const ScanResult result = FbxClassScanner::Scan(BinaryScene());
    ASSERT_TRUE(result.parsed);
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(Model(result, "Rig:Hips").type, NodeType::Skeleton);
    EXPECT_EQ(Model(result, "Far").type, NodeType::LodGroup);
    EXPECT_EQ(Model(result, "Far").lodThresholds, std::vector<double>{250.0});
    ASSERT_EQ(result.materials.size(), 1u);
    EXPECT_EQ(result.materials[0].name, "M_Bin");
    EXPECT_EQ(Model(result, "Rig:Hips").materials, std::vector<int>{0});
}

TEST(FbxClassScanner, RefusesTruncatedBinary)
{
    const std::string whole = BinaryScene();
    for (std::size_t length :
         {std::size_t{20}, std::size_t{27}, std::size_t{40}, whole.size() / 2, whole.size() - 14})
    {
        EXPECT_FALSE(FbxClassScanner::Scan(std::string_view(whole).substr(0, length)).parsed) << length;
    }
    std::string corrupt = whole;
    const std::uint32_t far = 0x7fffffff;
    std::memcpy(&corrupt[27], &far, 4);  // the first record claims to end far beyond the file
    EXPECT_FALSE(FbxClassScanner::Scan(corrupt).parsed);
}

// Files the reader would stop at after it has built part of its document, which it would then leave
// allocated: each is refused here first. Every verdict was taken from the reader itself.
TEST(FbxClassScanner, RefusesWhatTheReaderWouldStopAtHalfway)
{
    const std::string header = "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n";
    const std::string model = "\tModel: 1, \"Model::A\", \"Null\" {\n\t}\n";
    const auto file = [&](const std::string& objects, const std::string& connections = "Connections:  {\n}\n")
    { return header + "Objects:  {\n" + objects + "}\n" + connections; };
    // A model with one property "A" of the given type, label, flags and values (more may follow).
    const auto properties = [](const std::string& rest)
    {
        return "\tModel: 1, \"Model::A\", \"Null\" {\n\t\tProperties70:  {\n\t\t\tP: \"A\", " + rest +
               "\t\t}\n\t}\n";
    };
    const char* unreadable = "a property does not hold what its type needs";
    const char* kept = "a model holds a time or a colour with alpha among its properties";
    struct Case
    {
        const char* what;
        std::string text;
        bool parsed;
        const char* refusal;
    };
    const Case cases[] = {
        {"whole", file(model), true, ""},
        {"Windows line ends",
         "FBXHeaderExtension:  {\r\n\tFBXVersion: 7400\r\n}\r\nObjects:  {\r\n\tModel: 1, "
         "\"Model::A\", \"Null\" {\r\n\t}\r\n}\r\nConnections:  {\r\n}\r\n",
         true, ""},
        {"tokens on the next line", file("\tModel: 1, \"Model::A\"\n \"Null\" {\n\t}\n"), true, ""},
        {"tokens on the same line", file("\tModel: 1, \"Model::A\" \"Null\" {\n\t}\n"), false, ""},
        {"tokens two lines apart", file("\tModel: 1, \"Model::A\"\n\n \"Null\" {\n\t}\n"), false, ""},
        {"tokens a Windows line apart", file("\tModel: 1, \"Model::A\"\r\n \"Null\" {\n\t}\n"), false, ""},
        {"comma after an opening brace", file(", " + model), false, ""},
        {"comma after a closing brace", file(model + ", " + model), false, ""},
        {"token after a closing brace", file("\tModel: 1, \"Model::A\", \"Null\" {\n\t} 5\n"), false, ""},
        {"key without a colon", file("\tModel {\n\t}\n"), false, ""},
        {"space before a colon", file(model) + "Takes : {\n}\n", false, ""},
        {"quote inside a word", file("\tModel: 1, \"Model::A\", ab\"Null\" {\n\t}\n"), false, ""},
        // In array bodies too; a word ended by a line end counts as standing on the next line.
        {"array body",
         file(model + "\tGeometry: 2, \"Geometry::G\", \"Mesh\" {\n\t\tVertices: *3 {\n\t\t\ta: 1,2 3,4\n"
                      "\t\t}\n\t}\n"),
         false, ""},
        {"word ending a line",
         file(model + "\tGeometry: 2, \"Geometry::G\", \"Mesh\" {\n\t\tVertices: *3 {\n\t\t\ta: 1,2 3\n"
                      "\t\t}\n\t}\n"),
         true, ""},
        {"zero byte", file(model).insert(30, 1, '\0'), false, ""},
        {"negative id", file("\tModel: -1, \"Model::A\", \"Null\" {\n\t}\n"), true,
         "an object record has no id"},
        {"quoted id", file("\tModel: \"1\", \"Model::A\", \"Null\" {\n\t}\n"), true,
         "an object record has no id"},
        {"id 0", file("\tModel: 0, \"Model::A\", \"Null\" {\n\t}\n"), true, "an object record has no id"},
        {"no id", file("\tModel: {\n\t}\n"), true, "an object record has no id"},
        {"shared id", file(model + model), true, "two objects share an id"},
        {"no class", file("\tModel: 1, \"Model::A\" {\n\t}\n"), true,
         "an object record has no name or class"},
        {"number as name", file("\tModel: 1, 2, \"Null\" {\n\t}\n"), true,
         "an object record has no name or class"},
        {"key after a name", file("\tModel: 1, \"Model::A\" Model: 2, \"Model::B\", \"Null\" {\n\t}\n"), true,
         "an object record has no name or class"},
        {"no connections", file(model, ""), true, "the file has no connections block"},
        {"unquoted type", file(model, "Connections:  {\n\tC: OO,1,0\n}\n"), true, "a connection has no type"},
        {"one id", file(model, "Connections:  {\n\tC: \"OO\",1\n}\n"), true,
         "a connection does not name what it connects"},
        {"no property", file(model, "Connections:  {\n\tC: \"OP\",1,0\n}\n"), true,
         "a connection does not name what it connects"},
        {"property connection", file(model, "Connections:  {\n\tC: \"PP\"\n}\n"), true, ""},
        {"readable properties",
         file(properties("\"Integer\", \"\", \"\",+\n\t\t\tP: \"B\", \"Number\", \"\", \"\",-.5\n"
                         "\t\t\tP: \"C\", \"Vector\", \"\", \"\",nan,Inf,1e3\n"
                         "\t\t\tP: \"D\", \"Number\", \"\", \"\",x" +
                         std::string(40, '1') + "\n")),
         true, ""},
        {"no value", file(properties("\"Integer\", \"\", \"\"\n")), true, unreadable},
        {"integer property", file(properties("\"Integer\", \"\", \"\",@1\n")), true, unreadable},
        {"quoted integer", file(properties("\"Integer\", \"\", \"\",\"1\"\n")), true, unreadable},
        {"real property", file(properties("\"Number\", \"\", \"\",x5\n")), true, unreadable},
        {"too few values", file(properties("\"Lcl Translation\", \"\", \"\",1,2\n")), true, unreadable},
        {"time property", file(properties("\"KTime\", \"\", \"\",x\n")), true, unreadable},
        {"digits first", file(model, "Connections:  {\n\tC: \"OO\",1a,0\n}\n"), true, ""},
        // A "*" makes a block an array body only where the reader looks for an array: elsewhere it reads the
        // block's records as any others.
        {"connections written as an array", file(model, "Connections:* {\n\tC: OO,1,0\n}\n"), true,
         "a connection has no type"},
        {"model written as an array",
         file("\tModel: 1, \"Model::A\", \"Null\", *1 {\n\t\ta: 5\n\t\tProperties70:  {\n\t\t\tP: \"A\", "
              "\"KTime\", \"\", \"\",x\n\t\t}\n\t}\n"),
         true, unreadable},
        // The reader copies a model's other properties into its node, which keeps neither a time nor a
        // colour with alpha: it stops the process on them. Elsewhere they are read as any property is.
        {"time on a model", file(properties("\"KTime\", \"Time\", \"\",100\n")), true, kept},
        {"colour with alpha on a model", file(properties("\"ColorAndAlpha\", \"\", \"A\",1,0,0,1\n")), true,
         kept},
        {"time on a stack",
         file(model + "\tAnimationStack: 2, \"AnimStack::S\", \"\" {\n\t\tProperties70:  {\n\t\t\tP: "
                      "\"LocalStop\", \"KTime\", \"Time\", \"\",100\n\t\t}\n\t}\n"),
         true, ""},
    };
    for (const Case& c : cases)
    {
        const ScanResult result = FbxClassScanner::Scan(c.text);
        EXPECT_EQ(result.parsed, c.parsed) << c.what;
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        EXPECT_EQ(result.valid, c.parsed && *c.refusal == '\0') << c.what;
    }
    // The first "Objects" record decides, as it does for the reader: without a block there is nothing to
    // read, and the reader stops before it builds anything.
    const ScanResult noBlock =
        FbxClassScanner::Scan(header + "Objects: 5\n" + file(model).substr(header.size()));
    EXPECT_TRUE(noBlock.parsed);
    EXPECT_EQ(noBlock.refusal, "");
    EXPECT_FALSE(noBlock.valid);
}

// Binary files from other tools hold property types ours do not write, such as the byte array 'c' of an
// embedded thumbnail: the scanner reads past them.
TEST(FbxClassScanner, ReadsEveryBinaryPropertyType)
{
    const ScanResult result = FbxClassScanner::Scan(ReadFixture("thumbnail_binary.fbx"));
    ASSERT_TRUE(result.parsed);
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(Model(result, "Pictured").type, NodeType::Mesh);
    EXPECT_EQ(Model(result, "Pictured").materials, std::vector<int>{0});
}

// Models sharing a name keep their own materials: they are told apart by id.
TEST(FbxClassScanner, ModelsSharingANameKeepTheirOwnMaterials)
{
    const ScanResult result = FbxClassScanner::Scan(ReadFixture("same_names.fbx"));
    ASSERT_TRUE(result.valid);
    ASSERT_EQ(result.models.size(), 6u);
    ASSERT_EQ(result.materials.size(), 5u);
    const std::pair<const char*, int> expected[] = {{"", 0},     {"", 0},      {"Twin", 1},
                                                    {"Twin", 2}, {"Pair0", 3}, {"Pair1", 4}};
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(result.models[i].name, expected[i].first) << i;
        EXPECT_EQ(result.models[i].materials, std::vector<int>{expected[i].second}) << i;
    }
    EXPECT_EQ(result.childrenOf.at(0), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

// Hierarchies readers would walk forever or too deep are refused; the structure itself is whole.
TEST(FbxClassScanner, RefusesHierarchiesNoReaderCanWalk)
{
    const auto file = [](const std::vector<std::pair<int, int>>& connections, int models)
    {
        std::string text = "Objects: {\n";
        for (int i = 1; i <= models; ++i)
        {
            text +=
                " Model: " + std::to_string(i) + ", \"Model::M" + std::to_string(i) + "\", \"Null\" {\n }\n";
        }
        text += "}\nConnections: {\n";
        for (const auto& [child, parent] : connections)
        {
            text += " C: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
        }
        return text + "}\n";
    };
    const auto chain = [](int length)
    {
        std::vector<std::pair<int, int>> connections;
        for (int i = 1; i <= length; ++i)
        {
            connections.emplace_back(i, i - 1);
        }
        return connections;
    };
    struct Case
    {
        const char* what;
        std::string text;
        const char* refusal;  // empty: accepted
    };
    const int deepest = static_cast<int>(FbxClassScanner::MaxModelDepth);
    const Case cases[] = {
        {"fixture", ReadFixture("cycle.fbx"), "a model of the file has more than one parent"},
        {"two parents", file({{1, 0}, {2, 0}, {2, 1}}, 2), "a model of the file has more than one parent"},
        {"pair", file({{1, 2}, {2, 1}}, 2), "the file's models parent each other"},
        {"own parent", file({{1, 1}}, 1), "the file's models parent each other"},
        {"ring of three", file({{1, 0}, {2, 3}, {3, 4}, {4, 2}}, 4), "the file's models parent each other"},
        {"deepest", file(chain(deepest), deepest), ""},
        {"too deep", file(chain(deepest + 1), deepest + 1), "the file's models nest deeper than 1000 levels"},
        // A model connected to something that is no model is no child of it.
        {"other objects", file({{1, 0}, {1, 77}}, 1), ""},
    };
    for (const Case& c : cases)
    {
        const ScanResult result = FbxClassScanner::Scan(c.text);
        EXPECT_TRUE(result.parsed) << c.what;
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        EXPECT_EQ(result.valid, *c.refusal == '\0') << c.what;
    }
}
}  // namespace

// The reader stops the process on a skin cluster that weights a vertex its geometry does not have: such
// files are refused, as text, binary and binary with deflated arrays; weights within the vertices pass.
TEST(FbxClassScanner, RefusesSkinWeightsBeyondTheVertices)
{
    const char* beyond = "a skin cluster weights a vertex its geometry does not have";
    // A triangle (or the given vertex values) skinned by one cluster with the given index values.
    const auto file = [](const std::string& indexes, const std::string& vertices = "0,0,0, 0,5,0, 5,0,0")
    {
        return "Objects:  {\n"
               "\tModel: 1, \"Model::Joint\", \"LimbNode\" {\n\t}\n"
               "\tModel: 2, \"Model::Tri\", \"Mesh\" {\n\t}\n"
               "\tGeometry: 3, \"Geometry::Tri\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: " +
               vertices +
               "\n\t\t}\n\t}\n"
               "\tDeformer: 4, \"Deformer::Tri_Skin\", \"Skin\" {\n\t}\n"
               "\tDeformer: 5, \"SubDeformer::Joint\", \"Cluster\" {\n\t\tIndexes: *3 {\n\t\t\ta: " +
               indexes +
               "\n\t\t}\n\t}\n"
               "}\nConnections:  {\n"
               "\tC: \"OO\",1,0\n\tC: \"OO\",2,0\n\tC: \"OO\",3,2\n\tC: \"OO\",4,3\n\tC: \"OO\",5,4\n"
               "\tC: \"OO\",1,5\n}\n";
    };
    struct Case
    {
        const char* what;
        std::string text;
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"text fixture", ReadFixture("skin_beyond_vertices.fbx"), beyond},
        {"binary fixture", ReadFixture("skin_beyond_vertices_binary.fbx"), beyond},
        {"deflated fixture", ReadFixture("skin_beyond_vertices_deflated.fbx"), beyond},
        {"deflated within", ReadFixture("skin_within_vertices_deflated.fbx"), ""},
        {"within", file("0,1,2"), ""},
        {"last vertex and one past it", file("2,3,0"), beyond},
        {"signed", file("+3,0,1"), beyond},
        {"far beyond 64 bits", file("0,1,99999999999999999999999"), beyond},
        // Negative indexes and words are refused by the reader itself before it uses them.
        {"negative", file("-7,0,1"), ""},
        {"geometry without vertices", file("0", ""), beyond},
        {"vertices on two lines", file("1,3", "0,0,0,\n0,5,0,\n5,0,0,\n1,1,1"), ""},
    };
    for (const Case& c : cases)
    {
        const ScanResult result = FbxClassScanner::Scan(c.text);
        EXPECT_TRUE(result.parsed) << c.what;
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        EXPECT_EQ(result.valid, *c.refusal == '\0') << c.what;
    }

    // A deflated index array must inflate to exactly its count: a corrupt stream is malformed.
    std::string corrupt = ReadFixture("skin_within_vertices_deflated.fbx");
    const std::size_t at = corrupt.find("Indexes");
    ASSERT_NE(at, std::string::npos);
    // Name, type 'i', count, encoding, byte length, then the zlib stream: its first data byte flipped.
    corrupt[at + 7 + 1 + 12 + 2] = static_cast<char>(corrupt[at + 7 + 1 + 12 + 2] ^ 0xff);
    EXPECT_FALSE(FbxClassScanner::Scan(corrupt).parsed);
}

// The reader adds a key for every half turn a curve makes between two keys; a value far off its
// neighbours (a fuzzed file's 826633788956 degrees) would make it allocate gigabytes. The half turns of
// all curves together are bounded, in text and binary files alike.
TEST(FbxClassScanner, RefusesCurvesThatWouldMakeTooManyKeys)
{
    using namespace std::string_literals;
    const std::string tooMany =
        "the animation curves turn through more than 1000000 half turns between their keys";
    // One curve per list of values, connected to nothing.
    const auto text = [](const std::vector<std::string>& curves)
    {
        std::string file = "Objects:  {\n";
        for (std::size_t i = 0; i < curves.size(); ++i)
        {
            file += "\tAnimationCurve: " + std::to_string(100 + i) +
                    ", \"AnimCurve::\", \"\" {\n\t\tKeyTime: *2 {\n\t\t\ta: 0,23093079000\n\t\t}\n"
                    "\t\tKeyValueFloat: *2 {\n\t\t\ta: " +
                    curves[i] + "\n\t\t}\n\t}\n";
        }
        return file + "}\nConnections:  {\n\tC: \"OO\",100,0\n}\n";
    };
    const auto binary = [](const std::vector<double>& values, char type, bool deflated)
    {
        BinaryWriter w;
        w.Begin("Objects", {});
        w.Begin("AnimationCurve", {std::int64_t{100}, "\0\1AnimCurve"s, ""s});
        w.Array("KeyValueFloat", values, type, deflated);
        w.End();
        w.End();
        w.Begin("Connections", {});
        w.Leaf("C", {"OO"s, std::int64_t{100}, std::int64_t{0}});
        w.End();
        return w.Finish();
    };
    const std::vector<double> swing = {0, 90, 170, 90, -180, 0};
    const std::vector<double> jump = {-33.28697807033037, 826633788956, -34.80826633788957};
    struct Case
    {
        const char* what;
        std::string file;
        bool refused;
    };
    const Case cases[] = {
        {"a clip's swing", text({"0,90,170,90,-180,0"}), false},
        {"the fuzzed jump", text({"-33.28697807033037,826633788956,-34.80826633788957"}), true},
        {"exactly the budget", text({"0,180000000"}), false},
        {"one half turn over", text({"0,180000000.5"}), true},
        {"two curves under it each, over it together", text({"0,90000000", "0,-90000180"}), true},
        {"two curves within it together", text({"0,90000000", "0,-90000000"}), false},
        {"not a number", text({"0,nan,0"}), true},
        {"beyond a double", text({"0,1e999"}), true},
        {"binary floats, swing", binary(swing, 'f', false), false},
        {"binary floats, jump", binary(jump, 'f', false), true},
        {"binary doubles deflated, swing", binary(swing, 'd', true), false},
        {"binary doubles deflated, jump", binary(jump, 'd', true), true},
    };
    for (const Case& c : cases)
    {
        const ScanResult result = FbxClassScanner::Scan(c.file);
        ASSERT_TRUE(result.parsed) << c.what;
        EXPECT_EQ(result.refusal, c.refused ? tooMany : "") << c.what;
        EXPECT_EQ(result.valid, !c.refused) << c.what;
    }
}

// A binary file's records are scanned asking the stop request every RecordsBetweenStopRequests records,
// nested ones counted, as an ASCII scan asks every so many tokens: a stop ends the scan at the ask that gave
// it, as a malformed file ends it, and nothing more is asked.
TEST(FbxClassScanner, ABinaryScanAsksTheStopRequestAndEndsAtOnceWhenStopped)
{
    using Kiv::Fbx::RecordsBetweenStopRequests;
    // The objects' record with four asks' worth of leaves in it, then the file's closing record.
    constexpr std::uint64_t Asks = 4;
    BinaryWriter w;
    w.Begin("Objects", {});
    for (std::uint64_t i = 0; i < Asks * RecordsBetweenStopRequests; ++i)
    {
        w.Leaf("P", {static_cast<std::int64_t>(i)});
    }
    w.End();
    const std::string file = w.Finish();

    // Answers true from its `at`th ask on (0: never), counting the asks.
    const auto scan = [&file](std::uint64_t at, std::uint64_t& asks)
    {
        asks = 0;
        std::vector<Kiv::Fbx::FbxRecord> root;
        const bool parsed =
            Kiv::Fbx::ParseFbxRecords(file, root, [&asks, at] { return ++asks >= at && at != 0; });
        return parsed && root.size() == 1 && root[0].children.size() == Asks * RecordsBetweenStopRequests;
    };
    std::uint64_t asks = 0;
    EXPECT_TRUE(scan(0, asks));
    EXPECT_EQ(asks, Asks);
    for (const std::uint64_t at : {std::uint64_t{1}, Asks / 2, Asks})
    {
        EXPECT_FALSE(scan(at, asks)) << at;
        EXPECT_EQ(asks, at);
    }
}

// The reader inflates a compressed array when it builds from it and leaves the zlib stream allocated when
// the stream fails (a fuzzed file's vertices leaked 21 KB on every import). Every compressed array of a
// binary file, whatever its name, type or place in its record, must inflate to the end of its stream and
// to exactly the values its count declares; anything else is a malformed file.
TEST(FbxClassScanner, RefusesCompressedArraysThatDoNotInflateToTheirCount)
{
    using namespace std::string_literals;
    using Array = BinaryWriter::ArrayProperty;
    // Nine doubles: 72 bytes, a whole number of values of every array type.
    std::string raw;
    for (int i = 0; i < 9; ++i)
    {
        const double value = 0.5 * i;
        raw.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    const std::string stream = BinaryWriter::Deflate(raw);
    std::string badHeader = stream;
    badHeader[0] = static_cast<char>(badHeader[0] ^ 0xff);
    std::string badChecksum = stream;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0xff);
    const auto geometry = [](const std::vector<Array>& arrays)
    {
        BinaryWriter w;
        w.Begin("Objects", {});
        w.Begin("Geometry", {std::int64_t{3}, "Tri\0\1Geometry"s, "Mesh"s});
        w.Arrays("Vertices", arrays);
        w.End();
        w.End();
        w.Begin("Connections", {});
        w.End();
        return w.Finish();
    };
    struct Case
    {
        std::string what;
        std::vector<Array> arrays;
        bool parsed;
    };
    std::vector<Case> cases = {
        {"raw", {{'d', 9, false, raw}}, true},
        {"an empty array's stream", {{'d', 0, true, BinaryWriter::Deflate("")}}, true},
        {"bytes after the stream's end", {{'d', 9, true, stream + "tail"}}, true},
        {"broken header", {{'d', 9, true, badHeader}}, false},
        {"wrong checksum", {{'d', 9, true, badChecksum}}, false},
        {"cut before its checksum", {{'d', 9, true, stream.substr(0, stream.size() - 4)}}, false},
        {"no stream", {{'d', 9, true, ""}}, false},
        {"fewer values than its count", {{'d', 10, true, stream}}, false},
        {"more values than its count", {{'d', 8, true, stream}}, false},
        {"second array broken", {{'d', 9, true, stream}, {'i', 18, true, badHeader}}, false},
    };
    for (const auto& [type, count] : std::initializer_list<std::pair<char, std::uint32_t>>{
             {'d', 9}, {'l', 9}, {'f', 18}, {'i', 18}, {'b', 72}, {'c', 72}})
    {
        cases.push_back({"whole '"s + type + "'", {{type, count, true, stream}}, true});
        cases.push_back({"broken '"s + type + "'", {{type, count, true, badHeader}}, false});
        cases.push_back({"one value short '"s + type + "'", {{type, count + 1, true, stream}}, false});
    }
    for (const Case& c : cases)
    {
        EXPECT_EQ(FbxClassScanner::Scan(geometry(c.arrays)).parsed, c.parsed) << c.what;
    }
}

// The reader makes one bone for each joint name of a skin and hands it to the mesh once for every cluster
// that links a joint of that name, so the mesh frees it twice (a fuzzed file's skin held one cluster twice).
// Such files are refused; a joint weighted through two skins, or clusters linking distinct names, pass.
TEST(FbxClassScanner, RefusesSkinsWhoseClustersLinkOneJointName)
{
    const char* twice = "two clusters of a skin link joints of one name";
    // Joints 1 ("Joint"), 7 (the given name) and 8 ("Other"); a triangle 2 with geometry 3, skinned by 4;
    // clusters 5 and 6; a second skin 9 on geometry 10 of triangle 11. Connections as given.
    const auto file = [](const std::string& connections, const std::string& name7 = "Joint")
    {
        const std::string cluster = "\", \"Cluster\" {\n\t\tIndexes: *1 {\n\t\t\ta: 0\n\t\t}\n\t}\n";
        return "Objects:  {\n"
               "\tModel: 1, \"Model::Joint\", \"LimbNode\" {\n\t}\n"
               "\tModel: 7, \"Model::" +
               name7 +
               "\", \"LimbNode\" {\n\t}\n"
               "\tModel: 8, \"Model::Other\", \"LimbNode\" {\n\t}\n"
               "\tModel: 2, \"Model::Tri\", \"Mesh\" {\n\t}\n"
               "\tModel: 11, \"Model::Tri2\", \"Mesh\" {\n\t}\n"
               "\tGeometry: 3, \"Geometry::Tri\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: 0,0,0,0,5,0,5,0,0"
               "\n\t\t}\n\t}\n"
               "\tGeometry: 10, \"Geometry::Tri2\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: "
               "0,0,0,0,5,0,5,0,0"
               "\n\t\t}\n\t}\n"
               "\tDeformer: 4, \"Deformer::Skin\", \"Skin\" {\n\t}\n"
               "\tDeformer: 9, \"Deformer::Skin2\", \"Skin\" {\n\t}\n"
               "\tDeformer: 5, \"SubDeformer::A" +
               cluster + "\tDeformer: 6, \"SubDeformer::B" + cluster +
               "}\nConnections:  {\n"
               "\tC: \"OO\",1,0\n\tC: \"OO\",7,0\n\tC: \"OO\",8,0\n\tC: \"OO\",2,0\n\tC: \"OO\",11,0\n"
               "\tC: \"OO\",3,2\n\tC: \"OO\",4,3\n\tC: \"OO\",10,11\n\tC: \"OO\",9,10\n" +
               connections + "}\n";
    };
    struct Case
    {
        const char* what;
        std::string text;
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"one cluster", file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n"), ""},
        {"two clusters, two joints",
         file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",6,4\n\tC: \"OO\",8,6\n"), ""},
        {"a cluster connected twice", file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",5,4\n"), twice},
        {"two clusters, one joint",
         file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",6,4\n\tC: \"OO\",1,6\n"), twice},
        {"two clusters, two joints of one name",
         file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",6,4\n\tC: \"OO\",7,6\n"), twice},
        {"the same, named apart",
         file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",6,4\n\tC: \"OO\",7,6\n", "Spine"), ""},
        {"one joint through two skins",
         file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",6,9\n\tC: \"OO\",1,6\n"), ""},
        {"one cluster linking two joints of one name",
         file("\tC: \"OO\",5,4\n\tC: \"OO\",1,5\n\tC: \"OO\",7,5\n"), ""},
    };
    for (const Case& c : cases)
    {
        const ScanResult result = FbxClassScanner::Scan(c.text);
        ASSERT_TRUE(result.parsed) << c.what;
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        EXPECT_EQ(result.valid, *c.refusal == '\0') << c.what;
    }
}
