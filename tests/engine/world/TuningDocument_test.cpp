#include "engine/world/TuningDocument.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

fs::path Folder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("kiv_tuning_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

rapidjson::Document Parsed(const fs::path& path)
{
    rapidjson::Document document;
    bool parsed = false;
    EXPECT_TRUE(Kiv::ReadTuningDocument(path, document, parsed));
    EXPECT_TRUE(parsed);
    return document;
}

// Caps the size of any file this process writes for the scope: a write past it fails as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

// A save that fails half-way (the disk fills) must leave the tuning file as it was, not cut short, and
// leave nothing beside it.
TEST(TuningDocument, AWriteThatFailsKeepsTheFileWhole)
{
    const fs::path folder = Folder("full");
    const fs::path path = folder / "P_MovementVariables.json";
    const std::string before = R"({"myRunSpeed": 450, "myCoyoteTime": 0.35, "myChargeSpeed": 1200})";
    WriteText(path, before);
    rapidjson::Document document = Parsed(path);
    document["myRunSpeed"].SetDouble(500.0);
    {
        const FileSizeLimit limit(16);  // far smaller than the pretty-printed text
        EXPECT_FALSE(Kiv::WriteTuningDocument(path, document));
    }
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "the half-written text beside the file is removed";

    // Without the limit the same save goes through whole.
    ASSERT_TRUE(Kiv::WriteTuningDocument(path, document));
    EXPECT_EQ(ReadText(path),
              "{\n    \"myRunSpeed\": 500.0,\n    \"myCoyoteTime\": 0.35,\n    \"myChargeSpeed\": 1200\n}");
}

// A tuning file reached through a link is changed where it lies; the link stays a link.
TEST(TuningDocument, ASaveThroughALinkChangesItsTarget)
{
    const fs::path folder = Folder("link");
    const fs::path target = folder / "shared.json";
    const fs::path link = folder / "P_JumpVariables.json";
    WriteText(target, R"({"myJumpHeight": 500})");
    fs::create_symlink(target, link);
    rapidjson::Document document = Parsed(link);
    document["myJumpHeight"].SetDouble(420.0);
    ASSERT_TRUE(Kiv::WriteTuningDocument(link, document));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(target), "{\n    \"myJumpHeight\": 420.0\n}");
}

// A folder in the file's place cannot be replaced: the save fails and leaves nothing beside it.
TEST(TuningDocument, AFolderInTheFilesPlaceIsRefused)
{
    const fs::path folder = Folder("folder");
    fs::create_directories(folder / "P_JumpVariables.json");
    rapidjson::Document document;
    document.Parse(R"({"myJumpHeight": 1})");
    EXPECT_FALSE(Kiv::WriteTuningDocument(folder / "P_JumpVariables.json", document));
    EXPECT_TRUE(fs::is_directory(folder / "P_JumpVariables.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
}  // namespace
