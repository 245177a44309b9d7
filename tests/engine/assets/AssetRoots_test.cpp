#include "engine/assets/AssetRoots.h"

#include <gtest/gtest.h>
#include <rapidjson/error/error.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/assets/ContentFile.h"
#include "tests/support/BoundSocket.h"
#include "tests/support/BytesRead.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PipeSwap.h"
#include "tests/support/PipeWatch.h"

namespace
{
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch tree: <tmp>/outside.txt beside <tmp>/root (the asset root) with a few files under it.
class AssetRootsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot_ = EngineAssetRoot;
        savedExecutableDirectory_ = ExecutableDirectory;
        base_ = fs::temp_directory_path() / ("kiv_asset_roots_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        base_ = fs::weakly_canonical(base_);
        root_ = base_ / "root";
        WriteFile(root_ / "Textures/T_Default_C.dds", "dds");
        WriteFile(root_ / "engineassets/Textures/T_Default_C.dds", "lower");
        WriteFile(root_ / "Config/good.json", "{\"Name\": \"M_Default\", \"Value\": 3}");
        WriteFile(root_ / "Config/two.json", "{} {}");
        WriteFile(root_ / "Config/blank.json", " \n\t\r\n");
        WriteFile(root_ / "Config/comment.json", "{\"a\": 1 // note\n}");
        WriteFile(root_ / "Config/deep.json", "{\"a\": " + std::string(100 * 1024, '['));
        WriteFile(base_ / "outside.txt", "outside");
        EngineAssetRoot = root_;
    }

    void TearDown() override
    {
        EngineAssetRoot = savedRoot_;
        ExecutableDirectory = savedExecutableDirectory_;
        fs::remove_all(base_);
    }

    fs::path base_;
    fs::path root_;
    fs::path savedRoot_;
    fs::path savedExecutableDirectory_;
};

TEST_F(AssetRootsTest, ResolvesTextsAgainstTheRoot)
{
    const fs::path texture = root_ / "Textures/T_Default_C.dds";
    const fs::path outside = base_ / "outside.txt";
    struct Case
    {
        std::string text;
        fs::path expected;
    };
    const Case cases[] = {
        {"Textures/T_Default_C.dds", texture},
        {"EngineAssets/Textures/T_Default_C.dds", texture},
        {"/Textures/T_Default_C.dds", texture},
        // The prefix test is case-sensitive: this is a folder below the root.
        {"engineassets/Textures/T_Default_C.dds", root_ / "engineassets/Textures/T_Default_C.dds"},
        // A second slash after the prefix stays, so the rest is an absolute path, not one below the root.
        {"EngineAssets/" + outside.string(), outside},
        // Of two leading slashes only the first goes.
        {"/" + outside.string(), outside},
        {"../outside.txt", outside},
        {"Textures/../../outside.txt", outside},
        {outside.string(), outside},
        {"Textures/./T_Default_C.dds", texture},
        {"", root_},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ResolveAssetPath(c.text), c.expected) << c.text;
    }
}

TEST_F(AssetRootsTest, MissingAssetsComeBackUnchanged)
{
    const std::string texts[] = {"Textures/Missing.dds", "EngineAssets/Textures/Missing.dds", "/Missing.dds",
                                 "Textures/T_Default_C.dds/inside"};
    for (const std::string& text : texts)
    {
        EXPECT_EQ(ResolveAssetPath(text), fs::path(text)) << text;
    }
}

// A text names a file the game can read or none. One whose path the file system cannot follow names none: it
// comes back unchanged as a missing asset's does, every reader's open then fails as for a missing file, and
// the log names it once, with what happened, since readers pass over missing files without a word.
void ExpectNamedOnce(const std::string& logged, const std::string& named, const std::string& reason)
{
    const std::string line = "Asset \"" + named + "\" refused: " + reason + "; it is left out\n";
    const std::size_t first = logged.find(line);
    EXPECT_NE(first, std::string::npos) << logged;
    EXPECT_EQ(first == std::string::npos ? first : logged.find(line, first + 1), std::string::npos) << logged;
}

void ExpectLeftOutAndNamedOnce(const std::string& text, const std::string& named, const std::string& reason)
{
    const KivTest::LogCapture log;
    fs::path resolved;
    ASSERT_NO_THROW(resolved = ResolveAssetPath(text)) << named;
    EXPECT_EQ(resolved, fs::path(text));
    rapidjson::Document document;
    EXPECT_FALSE(LoadJsonDocument(text, document));  // resolves the text once more
    ExpectNamedOnce(log.Text(), named, reason);
}

// The same for a path that a load tests for itself (a level's navigation mesh, built from the level's folder,
// or a file beside the working directory that an asset text came back unchanged to name): missing, without
// an error, and named once, however often it is tested.
void ExpectMissingAndNamedOnce(const fs::path& path, const std::string& named, const std::string& reason)
{
    const KivTest::LogCapture log;
    for (int look = 0; look < 2; ++look)
    {
        bool exists = true;
        ASSERT_NO_THROW(exists = FileExists(path)) << named;
        EXPECT_FALSE(exists) << named;
    }
    ExpectNamedOnce(log.Text(), named, reason);
}

TEST_F(AssetRootsTest, PathsTheFileSystemCannotFollowComeBackUnchangedAndAreNamed)
{
    const std::string tooLong = "its name is longer than the file system allows (File name too long)";
    const std::string loop =
        "its path runs into a loop of symbolic links (Too many levels of symbolic links)";
    std::string deep = "Textures";
    for (int i = 0; i < 20; ++i)
    {
        deep += "/" + std::string(250, 'd');  // each name fits, the whole path does not
    }
    // Links that never reach a file: one to itself, two to each other, one outside the root to itself.
    fs::create_symlink("Loop", root_ / "Textures/Loop");
    fs::create_symlink("B", root_ / "Config/A");
    fs::create_symlink("A", root_ / "Config/B");
    fs::create_symlink(base_ / "loop", base_ / "loop");
    struct Case
    {
        std::string text;
        std::string named;  // as the log names it
        std::string reason;
    };
    const Case cases[] = {
        {"Textures/" + std::string(300, 'x') + ".dds", "Textures/" + std::string(300, 'x') + ".dds", tooLong},
        {std::string(256, 'y') + "/T_Default_C.dds", std::string(256, 'y') + "/T_Default_C.dds", tooLong},
        {"EngineAssets/Config/" + std::string(256, 'z'), "Config/" + std::string(256, 'z'), tooLong},
        {"/Config/" + std::string(256, 'w') + ".json", "Config/" + std::string(256, 'w') + ".json", tooLong},
        {deep + "/T.dds", deep + "/T.dds", tooLong},
        {"Textures/Loop/T_Default_C.dds", "Textures/Loop/T_Default_C.dds", loop},
        {"Textures/Loop", "Textures/Loop", loop},
        {"EngineAssets/Config/A/good.json", "Config/A/good.json", loop},
        {"/Config/B", "Config/B", loop},
        {"EngineAssets/" + (base_ / "loop").string(), (base_ / "loop").string(), loop},
        {"../loop/inner.json", (root_ / "../loop/inner.json").string(), loop},  // outside the root: as given
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 80));
        ExpectLeftOutAndNamedOnce(c.text, c.named, c.reason);
    }
}

// A folder on the way that the game may not search hides what is in it. Permission bits do not stop the
// superuser, so the case cannot be made when the tests run as root.
TEST_F(AssetRootsTest, APathThroughAFolderThatMayNotBeSearchedComesBackUnchangedAndIsNamed)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "running as root, whom folder permissions do not stop";
    }
    WriteFile(root_ / "Locked/Config/good.json", "{}");
    fs::permissions(root_ / "Locked", fs::perms::owner_read | fs::perms::owner_write);
    struct Unlock
    {
        fs::path folder;
        ~Unlock() { fs::permissions(folder, fs::perms::owner_all); }
    } const unlock{root_ / "Locked"};
    const std::string reason = "its path passes through a folder the game may not search (Permission denied)";
    ExpectLeftOutAndNamedOnce("Locked/Config/good.json", "Locked/Config/good.json", reason);
    ExpectMissingAndNamedOnce(root_ / "Locked/Config/good.json", "Locked/Config/good.json", reason);
}

TEST_F(AssetRootsTest, FileExistsCountsEveryKindOfEntry)
{
    fs::create_symlink(root_ / "Textures/T_Default_C.dds", base_ / "link");
    fs::create_symlink(base_ / "nowhere", base_ / "dangling");
    EXPECT_TRUE(FileExists(root_ / "Textures/T_Default_C.dds"));
    EXPECT_TRUE(FileExists(root_ / "Textures"));
    EXPECT_TRUE(FileExists(base_ / "link"));
    EXPECT_FALSE(FileExists(base_ / "dangling"));
    EXPECT_FALSE(FileExists(root_ / "Missing"));
    EXPECT_FALSE(FileExists(root_ / "Textures/T_Default_C.dds/child"));  // a file used as a folder
}

// A path that the file system cannot follow is tested as a missing file, not raised as an error: the paths
// tested are content's or built by a load, which goes on without a missing file. It is named, since the
// readers pass over missing files without a word: under the root as the asset it is, outside as given.
TEST_F(AssetRootsTest, FileExistsTakesAPathTheFileSystemCannotFollowAsMissingAndNamesIt)
{
    const std::string tooLong = "its name is longer than the file system allows (File name too long)";
    const std::string loop =
        "its path runs into a loop of symbolic links (Too many levels of symbolic links)";
    fs::create_symlink("Loop", root_ / "Textures/Loop");
    fs::create_symlink(base_ / "loop", base_ / "loop");
    struct Case
    {
        fs::path path;
        std::string named;
        std::string reason;
    };
    const Case cases[] = {
        {root_ / std::string(5000, 'x'), std::string(5000, 'x'), tooLong},
        {root_ / "Textures" / std::string(300, 'l') / "lv_NavMesh.fbx",
         "Textures/" + std::string(300, 'l') + "/lv_NavMesh.fbx", tooLong},
        {root_ / "Textures/Loop", "Textures/Loop", loop},
        {root_ / "Textures/Loop/lv02/lv02_NavMesh.fbx", "Textures/Loop/lv02/lv02_NavMesh.fbx", loop},
        {base_ / "loop", (base_ / "loop").string(), loop},
        {base_ / "loop/inner.json", (base_ / "loop/inner.json").string(), loop},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named.substr(0, 80));
        ExpectMissingAndNamedOnce(c.path, c.named, c.reason);
    }
}

// Every content file is read one way: only a regular file within the bound of its kind is read. Anything
// else is refused unread and named once by its path with what it is (a named pipe's open waits for a writer
// that may never come, a device may never end, a sparse file of gigabytes costs nothing to make and gigabytes
// to read); nothing is named for a missing file, which each reader does without as before.
TEST_F(AssetRootsTest, OnlyARegularFileWithinItsBoundIsReadAsContent)
{
    const std::string loop =
        "its path runs into a loop of symbolic links (Too many levels of symbolic links)";
    constexpr std::uintmax_t Huge = std::uintmax_t{3} << 30;
    fs::create_symlink("Pipe.dds", root_ / "Textures/ToPipe.dds");
    fs::create_symlink("Loop", root_ / "Textures/Loop");
    WriteFile(root_ / "Textures/Huge.dds", "DDS ");
    fs::resize_file(root_ / "Textures/Huge.dds", Huge);
    const KivTest::BoundSocket socket(root_ / "Textures/Socket.dds");
    using Kiv::ContentFile::Outcome;
    struct Case
    {
        fs::path path;
        std::size_t maxBytes;
        Outcome outcome;
        std::string named;  // empty: nothing is named
        std::string reason;
    };
    const Case cases[] = {
        {root_ / "Textures/T_Default_C.dds", 3, Outcome::Read, "", ""},
        {root_ / "Textures/T_Default_C.dds", 2, Outcome::Refused, "Textures/T_Default_C.dds",
         "it holds 3 bytes; at most 2 are read"},
        {root_ / "Textures/Huge.dds", std::size_t{256} << 20, Outcome::Refused, "Textures/Huge.dds",
         "it holds 3221225472 bytes; at most 268435456 are read"},
        // Missing: the system's words, which the tuning readers print.
        {root_ / "Textures/Missing.dds", 100, Outcome::Missing, "", std::strerror(ENOENT)},
        {root_ / "Textures/T_Default_C.dds/inside", 100, Outcome::Missing, "", std::strerror(ENOTDIR)},
        {root_ / "Textures", 100, Outcome::Refused, "Textures", "it is a folder, not a regular file"},
        {root_ / "Textures/Pipe.dds", 100, Outcome::Refused, "Textures/Pipe.dds",
         "it is a named pipe, not a regular file"},
        {root_ / "Textures/ToPipe.dds", 100, Outcome::Refused, "Textures/ToPipe.dds",
         "it is a named pipe, not a regular file"},
        {root_ / "Textures/Socket.dds", 100, Outcome::Refused, "Textures/Socket.dds",
         "it is a socket, not a regular file"},
        {"/dev/null", 100, Outcome::Refused, "/dev/null", "it is a character device, not a regular file"},
        {root_ / "Textures/Loop/T.dds", 100, Outcome::Refused, "Textures/Loop/T.dds", loop},
    };
    KivTest::PipeWatch watch({root_ / "Textures/Pipe.dds"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.string() + ", at most " + std::to_string(c.maxBytes));
        const KivTest::LogCapture log;
        const std::uint64_t readBefore = KivTest::BytesReadByProcess();
        for (int look = 0; look < 2; ++look)
        {
            std::string bytes = "unchanged";
            std::string why;
            Outcome outcome = Outcome::Read;
            ASSERT_NO_THROW(outcome = Kiv::ContentFile::Read(c.path, c.maxBytes, bytes, &why));
            EXPECT_EQ(outcome, c.outcome);
            EXPECT_EQ(bytes, c.outcome == Outcome::Read ? "dds" : "");
            EXPECT_EQ(why, c.reason);  // for the caller's own message
        }
        // What is refused is not read: the 3 GiB file costs nothing.
        EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{1} << 20);
        if (c.named.empty())
        {
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            ExpectNamedOnce(log.Text(), c.named, c.reason);
        }
    }
    watch.Stop();
    EXPECT_EQ(watch.Opened(0), 0u) << "the named pipe was opened";
}

// A library that reads the file itself is handed the opened file: a file swapped for a named pipe after the
// look at its path, and before it is opened, is opened without waiting and refused for what it is then.
TEST_F(AssetRootsTest, AContentFileSwappedForANamedPipeAfterTheLookIsRefused)
{
    const fs::path file = root_ / "Config/good.json";
    const KivTest::LogCapture log;
    KivTest::PipeSwap swap(file);
    Kiv::Platform::RegularFile opened;
    std::string why;
    EXPECT_EQ(Kiv::ContentFile::Open(file, 100, opened, &why), Kiv::ContentFile::Outcome::Refused);
    EXPECT_TRUE(swap.Swapped());
    EXPECT_FALSE(opened.IsOpen());
    EXPECT_EQ(why, "it is a named pipe, not a regular file");
    ExpectNamedOnce(log.Text(), "Config/good.json", why);
}

// A link under the root is named by the content path that led there, each by its own, not by where it leads:
// out of the root (to a device, say) or to another file under it (two links to one folder there, whose own
// path, read after them, is named by itself).
TEST_F(AssetRootsTest, AFileALinkLeadsToIsNamedByTheContentPath)
{
    fs::create_symlink("/dev/zero", root_ / "Textures/Zero.dds");
    fs::create_symlink("/dev/zero", root_ / "Config/Zero.json");
    fs::create_directory(root_ / "Config/Folder");
    fs::create_symlink("Folder", root_ / "Config/ToFolder.json");
    fs::create_symlink("../Config/Folder", root_ / "Textures/ToFolder.dds");
    const std::string device = "it is a character device, not a regular file";
    const std::string folder = "it is a folder, not a regular file";
    struct Case
    {
        const char* text;
        fs::path resolved;
        const std::string& reason;
    };
    const Case cases[] = {
        {"Textures/Zero.dds", "/dev/zero", device},
        {"Config/Zero.json", "/dev/zero", device},
        {"/Textures/Zero.dds", "/dev/zero", device},
        {"Config/ToFolder.json", root_ / "Config/Folder", folder},
        {"Textures/ToFolder.dds", root_ / "Config/Folder", folder},
        {"Config/Folder", root_ / "Config/Folder", folder},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const KivTest::LogCapture log;
        const fs::path resolved = ResolveAssetPath(c.text);
        EXPECT_EQ(resolved, c.resolved);
        std::string bytes;
        EXPECT_EQ(Kiv::ContentFile::Read(resolved, 100, bytes), Kiv::ContentFile::Outcome::Refused);
        ExpectNamedOnce(log.Text(), fs::path(c.text).relative_path().string(), c.reason);
    }
    // A path that no text led to is named as it is.
    const KivTest::LogCapture log;
    std::string bytes;
    EXPECT_EQ(Kiv::ContentFile::Read("/dev/full", 100, bytes), Kiv::ContentFile::Outcome::Refused);
    ExpectNamedOnce(log.Text(), "/dev/full", device);
}

// A content path made canonical for a look-up (a shader named by a material) is missing when the file system
// cannot follow it, and named once; a path whose last parts are missing is no failure.
TEST_F(AssetRootsTest, AContentPathIsMadeCanonicalOrNamedAsOneTheFileSystemCannotFollow)
{
    fs::create_symlink("Loop", root_ / "Textures/Loop");
    fs::create_directories(root_ / "Shaders");
    fs::path canonical = "unchanged";
    EXPECT_TRUE(CanonicalizeContentPathInto(canonical, root_ / "Textures/../Config/Missing/Deferred_PS"));
    EXPECT_EQ(canonical, root_ / "Config/Missing/Deferred_PS");
    const KivTest::LogCapture log;
    canonical = "unchanged";
    bool made = true;
    ASSERT_NO_THROW(
        made = CanonicalizeContentPathInto(canonical, root_ / "Shaders/../Textures/Loop/Deferred_PS"));
    EXPECT_FALSE(made);
    EXPECT_EQ(canonical, fs::path("unchanged"));
    ExpectNamedOnce(log.Text(), "Textures/Loop/Deferred_PS",
                    "its path runs into a loop of symbolic links (Too many levels of symbolic links)");
}

// Finding the root is not reading content: start-up stops there, with the error, when a folder it tests
// beside the executable cannot be followed.
TEST_F(AssetRootsTest, RootDiscoveryRaisesWhatItCannotFollow)
{
    const fs::path bin = base_ / "game/build/bin";
    WriteFile(bin / "pellow", "");
    fs::create_symlink(bin / "Assets", bin / "Assets");
    try
    {
        InitializeAssetRootsFor(bin / "pellow");
        ADD_FAILURE() << "no error raised";
    }
    catch (const fs::filesystem_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("exists"), std::string::npos) << error.what();
        EXPECT_EQ(error.code().value(), ELOOP) << error.what();
    }
}

TEST_F(AssetRootsTest, LoadsStrictJson)
{
    rapidjson::Document document;
    ASSERT_TRUE(LoadJsonDocument("Config/good.json", document));
    EXPECT_STREQ(document["Name"].GetString(), "M_Default");
    EXPECT_TRUE(LoadJsonDocument("EngineAssets/Config/good.json", document));

    struct Case
    {
        const char* text;
        rapidjson::ParseErrorCode error;
    };
    const Case failures[] = {
        {"Config/two.json", rapidjson::kParseErrorDocumentRootNotSingular},
        {"Config/blank.json", rapidjson::kParseErrorDocumentEmpty},
        {"Config/comment.json", rapidjson::kParseErrorObjectMissCommaOrCurlyBracket},
        // Nesting that would exhaust the recursive reader's stack fails where it goes too deep.
        {"Config/deep.json", rapidjson::kParseErrorValueInvalid},
    };
    for (const Case& c : failures)
    {
        rapidjson::Document kept;
        kept.SetObject();
        kept.AddMember("kept", 1, kept.GetAllocator());
        EXPECT_FALSE(LoadJsonDocument(c.text, kept)) << c.text;
        EXPECT_EQ(kept.GetParseError(), c.error) << c.text;
        ASSERT_TRUE(kept.IsObject()) << c.text;
        EXPECT_TRUE(kept.HasMember("kept")) << c.text;
    }
    EXPECT_FALSE(LoadJsonDocument("Config/missing.json", document));
    EXPECT_FALSE(LoadJsonDocument("", document));  // the root is a folder

    // A file nested deeper than the readers' limit is refused without exhausting the stack.
    WriteFile(root_ / "Config/deep.json", std::string(200000, '[') + std::string(200000, ']'));
    EXPECT_FALSE(LoadJsonDocument("Config/deep.json", document));
    EXPECT_TRUE(ParseJsonText(std::string(200000, '[') + std::string(200000, ']'), document));
    EXPECT_FALSE(ParseJsonText("[1, 2", document));
}

TEST_F(AssetRootsTest, PathToUtf8KeepsTheWholePath)
{
    EXPECT_EQ(PathToUtf8(fs::path("Levels/lv02/\xC3\xA9t\xC3\xA9.json")),
              "Levels/lv02/\xC3\xA9t\xC3\xA9.json");
    EXPECT_EQ(PathToUtf8(fs::path()), "");
}

TEST_F(AssetRootsTest, DiscoversTheRootBesideTheExecutable)
{
    struct Case
    {
        bool assets;
        bool engineAssets;
        const char* expected;  // relative to the layout's base, empty when discovery fails
    };
    const Case cases[] = {
        {true, false, "game/build/bin/Assets"},
        {false, true, "game/EngineAssets"},
        {true, true, "game/build/bin/Assets"},
        {false, false, ""},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const fs::path layout = base_ / ("layout" + std::to_string(index++));
        const fs::path bin = layout / "game/build/bin";
        WriteFile(bin / "pellow", "");
        if (c.assets)
        {
            fs::create_directories(bin / "Assets");
        }
        if (c.engineAssets)
        {
            fs::create_directories(layout / "game/EngineAssets");
        }
        EngineAssetRoot = "../../EngineAssets/";
        const bool found = InitializeAssetRootsFor(bin / "pellow");
        EXPECT_EQ(ExecutableDirectory, bin);
        if (c.expected[0] == '\0')
        {
            EXPECT_FALSE(found);
            EXPECT_EQ(EngineAssetRoot, fs::path("../../EngineAssets/"));
        }
        else
        {
            EXPECT_TRUE(found);
            EXPECT_EQ(EngineAssetRoot, layout / c.expected);
        }
    }
}

TEST_F(AssetRootsTest, InitializeUsesTheRunningExecutable)
{
    InitializeAssetRoots();
    EXPECT_EQ(ExecutableDirectory, fs::canonical("/proc/self/exe").parent_path());
}
}  // namespace
