#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace
{
namespace fs = std::filesystem;
using Json = nlohmann::json;

// File types the sample content refers to by name.
const std::vector<std::string> NamedExtensions = {".fbx", ".json", ".dds", ".wav",
                                                  ".mp4", ".data", ".riv", ".bank"};

// Files the program itself names (start-up, the level flow, the renderer), not a content file.
const std::vector<std::string> ProgramNamedFiles = {
    "Configuration/Levels.json",
    "Configuration/VFXManager.json",
    "Configuration/PhysicsMaterials.json",
    "Configuration/P_JumpVariables.json",
    "Configuration/P_OrbitCameraVariables.json",
    "Rive/qz_interface.riv",
    "Rive/splash.riv",
    "Rive/debugtext.riv",
    "Video/intro.mp4",
    "Video/outro.mp4",
    "Levels/lv02/lv02_NavMesh.fbx",
    "Materials/M_Default.json",
    "VFX/Textures/T_Fog_FX.dds",
    "VFX/Textures/T_VFX_Erosion.dds",
    "Audio/Desktop/Master.bank",
    "Audio/Desktop/Master.strings.bank",
};

Json ReadJson(const fs::path& path)
{
    std::ifstream file(path);
    return Json::parse(file, nullptr, false);
}

bool HasNamedExtension(const std::string& text)
{
    const std::string extension = fs::path(text).extension().string();
    for (const std::string& named : NamedExtensions)
    {
        if (extension == named)
        {
            return true;
        }
    }
    return false;
}

// What a level's model reference stands for: the editor's content root and first folder ("/Game/Meshes/")
// are the models folder, and the model is an FBX file.
std::string ModelFile(const std::string& contentPath)
{
    constexpr std::size_t EditorPrefix = 13;
    fs::path model = contentPath.size() > EditorPrefix ? contentPath.substr(EditorPrefix) : contentPath;
    model.replace_extension(".fbx");
    return "Meshes/" + model.generic_string();
}

class NamedFiles
{
public:
    explicit NamedFiles(fs::path root) : root(std::move(root)) {}

    // Every string of the file that names a file by its extension: relative to the file's own folder when
    // it starts with "..", a model when it starts with "/Game/", else relative to the asset root.
    void CollectFromStrings(const fs::path& file, const Json& value)
    {
        if (value.is_string())
        {
            const std::string text = value.get<std::string>();
            if (!HasNamedExtension(text))
            {
                return;
            }
            if (text.starts_with("/Game/"))
            {
                Add(ModelFile(text), file);
            }
            else if (text.starts_with(".."))
            {
                Add(fs::relative(file.parent_path() / text, root).lexically_normal().generic_string(), file);
            }
            else
            {
                Add(text.starts_with("/") ? text.substr(1) : text, file);
            }
            return;
        }
        if (value.is_array() || value.is_object())
        {
            for (const Json& element : value)
            {
                CollectFromStrings(file, element);
            }
        }
    }

    // What a level file's components name without an extension: materials, scripts, particle systems,
    // effects and the animators of its characters.
    void CollectFromLevel(const fs::path& file, const Json& level)
    {
        for (const Json& actor : level.value("Actors", Json::array()))
        {
            for (const Json& component : actor.value("Components", Json::array()))
            {
                for (const Json& material : component.value("Materials", Json::array()))
                {
                    Add("Materials/" + material.get<std::string>() + ".json", file);
                }
                const std::string contentPath = component.value("ContentPath", "");
                if (contentPath.starts_with("/Game/"))
                {
                    Add(ModelFile(contentPath), file);
                }
                if (component.value("TypeID", 0) == 2 && contentPath.starts_with("/Game/"))
                {
                    Add("Animations/AnimatorJSONs/" + component.value("Mesh", "") + "_Animator.json", file);
                }
                for (const Json& property : component.value("Properties", Json::array()))
                {
                    if (!property.is_object() || !property.contains("Value") ||
                        !property["Value"].is_string())
                    {
                        continue;
                    }
                    const std::string name = property.value("Name", "");
                    const std::string text = property["Value"].get<std::string>();
                    if (name == "ScriptName")
                    {
                        Add("Scripts/" + fs::path(text).stem().string() + ".data", file);
                    }
                    else if (name == "Json Path")
                    {
                        Add("VFX/" + text, file);
                    }
                    else if (name == "JsonName")
                    {
                        Add("VFX/" + fs::path(text).replace_extension(".json").string(), file);
                    }
                }
            }
        }
    }

    void Add(const std::string& relative, const fs::path& namedBy)
    {
        if (named.insert(relative).second)
        {
            namers.push_back(namedBy == root ? "the program" : fs::relative(namedBy, root).generic_string());
            order.push_back(relative);
        }
    }

    // The named files that the game target's build graph does not stage, or that the built root lacks, each
    // with the file that first named it.
    std::vector<std::string> Missing(const std::set<std::string>& staged) const
    {
        std::vector<std::string> missing;
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            if (!staged.contains(order[i]))
            {
                missing.push_back(order[i] + " (named by " + namers[i] +
                                  "): the game target does not stage it");
            }
            else if (!fs::is_regular_file(root / order[i]))
            {
                missing.push_back(order[i] + " (named by " + namers[i] + "): not in the built asset root");
            }
        }
        return missing;
    }

    std::size_t Count() const { return order.size(); }

private:
    fs::path root;
    std::set<std::string> named;
    std::vector<std::string> order;
    std::vector<std::string> namers;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        text += "  " + line + "\n";
    }
    return text;
}

// The asset-root files a build graph makes on the way to the game's objects: every "bin/Assets/..." node that
// `ninja -t graph` reaches from the game target's object-order step (it waits for the whole staging).
std::set<std::string> StagedByGraph(const std::string& dot)
{
    std::set<std::string> staged;
    const std::string prefix = "label=\"bin/Assets/";
    for (std::size_t at = dot.find(prefix); at != std::string::npos; at = dot.find(prefix, at))
    {
        at += prefix.size();
        const std::size_t end = dot.find('"', at);
        if (end == std::string::npos)
        {
            break;
        }
        staged.insert(dot.substr(at, end - at));
    }
    return staged;
}

// The README's game command configures a Release build without tests and builds the game target alone. The
// same configuration is made here in a fresh folder, and its build graph must stage every file the sample
// content and the program name, and build the programs the game starts, before the game compiles: a generator
// that the game does not depend on (as the models' and the videos' once were), or one whose files the graph
// does not know, leaves them out. The content is read from this build's staged root, which the same
// generators wrote; every named file must be there too. Reading the graph instead of building the tree keeps
// the check to a few seconds.
TEST(ReleaseStaging, TheGameTargetStagesEveryFileTheContentNames)
{
    const char* source = std::getenv("KIV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path build = Scratch("release-staging");
    const ProgramRun configure = RunProgram(KIV_CMAKE_COMMAND,
                                            {"-S", source, "-B", (build / "tree").string(), "-G", "Ninja",
                                             "-DCMAKE_BUILD_TYPE=Release", "-DKIV_BUILD_TESTS=OFF"},
                                            {}, build / "configure");
    ASSERT_EQ(configure.exitCode, 0) << configure.standardOutput << configure.standardError;
    const ProgramRun graph = RunProgram(
        KIV_NINJA_COMMAND,
        {"-C", (build / "tree").string(), "-t", "graph", "cmake_object_order_depends_target_pellow"}, {},
        build / "graph");
    ASSERT_EQ(graph.exitCode, 0) << graph.standardError;
    const std::set<std::string> staged = StagedByGraph(graph.standardOutput);
    // The copied sources alone are a few hundred files; the generated ones add sounds, textures and models.
    ASSERT_TRUE(staged.contains("Audio/Sounds/Player_Jump.wav") && staged.contains("Textures/LUT1.dds") &&
                staged.contains("Configuration/Levels.json"))
        << staged.size() << " staged files in the graph";

    // The game compiles shader sources at run time through the shader compiler's worker program, which
    // must stand beside it: the game target builds it too.
    EXPECT_NE(graph.standardOutput.find("label=\"bin/kiv_shader_worker\""), std::string::npos)
        << "the game target does not build bin/kiv_shader_worker";

    const fs::path root = BinDir() / "Assets";
    NamedFiles files(root);
    for (const std::string& file : ProgramNamedFiles)
    {
        files.Add(file, root);
    }
    const Json levelList = ReadJson(root / "Configuration/Levels.json");
    ASSERT_TRUE(levelList.is_object() && levelList["Levels"].is_array()) << "no level list staged";
    std::vector<fs::path> levelFiles;
    for (const Json& name : levelList["Levels"])
    {
        const std::string level = name.get<std::string>();
        files.Add("Levels/" + level + "/" + level + "_Level.json", root / "Configuration/Levels.json");
        levelFiles.push_back(root / "Levels" / level / (level + "_Level.json"));
    }
    // The sources the build compiles: every script and every shader stage.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(source) / "EngineAssets/Scripts"))
    {
        if (entry.path().extension() == ".json")
        {
            files.Add("Scripts/" + entry.path().stem().string() + ".data", entry.path());
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(source) / "EngineAssets/Shaders"))
    {
        const std::string stem = entry.path().stem().string();
        for (const char* stage : {"_VS", "_PS", "_GS", "_CS"})
        {
            if (stem.ends_with(stage))
            {
                files.Add("Shaders/" + stem + ".cso", entry.path());
            }
        }
    }
    const std::size_t beforeContent = files.Count();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        // Level files name their files by the rules of their records (below), not by paths.
        const bool levelFile = entry.path().parent_path().parent_path().filename() == "Levels";
        const bool shipped = staged.contains(fs::relative(entry.path(), root).generic_string());
        if (entry.is_regular_file() && entry.path().extension() == ".json" && !levelFile && shipped)
        {
            const Json document = ReadJson(entry.path());
            ASSERT_FALSE(document.is_discarded()) << entry.path();
            files.CollectFromStrings(entry.path(), document);
        }
    }
    for (const fs::path& level : levelFiles)
    {
        files.CollectFromLevel(level, ReadJson(level));
    }
    // The content names models, clips, animators, state machines, clip sets, materials, textures, sounds,
    // effects and scripts: many more files than the program's own list.
    EXPECT_GT(files.Count(), beforeContent + 40);
    const std::vector<std::string> missing = files.Missing(staged);
    EXPECT_TRUE(missing.empty()) << missing.size() << " named files are not staged by the game target:\n"
                                 << Joined(missing);
}
}  // namespace
