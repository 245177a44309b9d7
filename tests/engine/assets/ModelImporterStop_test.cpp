// A stop asked of a positions import, as a level load asks when the game closes while it reads the level's
// navigation mesh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/assets/ModelImporter.h"
#include "tests/engine/world/NavMeshFbx.h"
#include "tests/support/LogCapture.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A floor of 700 x 700 cells: 980,000 triangles, which take about a second to read and weld in a Release
// build and many times that in a sanitizer build.
constexpr std::uint32_t LargeFloorCells = 700;

// The stop has to be answered well within the second a close is allowed: a read left to run to its end takes
// longer than this even in a Release build.
constexpr double AnswerSeconds = 0.5;

class ModelImporterStopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ModelImporter::Initialize();
        folder_ = fs::temp_directory_path() / ("kiv_import_stop_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
    }
    void TearDown() override
    {
        ModelImporter::Shutdown();
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

// Sets the flag as the main thread sets the level load's flag, after the given time.
class StopLater
{
public:
    StopLater(bool& flag, std::chrono::milliseconds after)
        : thread_(
              [this, &flag, after]
              {
                  std::this_thread::sleep_for(after);
                  setAt_ = Clock::now();
                  std::atomic_ref<bool>(flag).store(true);
              })
    {
    }
    ~StopLater() { Join(); }
    StopLater(const StopLater&) = delete;
    StopLater& operator=(const StopLater&) = delete;

    // When the flag was set (after Join).
    Clock::time_point SetAt()
    {
        Join();
        return setAt_;
    }

private:
    void Join()
    {
        if (thread_.joinable())
        {
            thread_.join();
        }
    }
    Clock::time_point setAt_;
    std::thread thread_;
};

TEST_F(ModelImporterStopTest, AStopEndsAPositionsImportWithNothingImportedOrNamed)
{
    // The floor's writer, on a floor of 2 x 2 cells read whole: welded into its 9 points.
    const fs::path small = folder_ / "small.fbx";
    WriteNavMeshGridFbx(small, 2);
    PositionsImportResult whole;
    ASSERT_EQ(ModelImporter::ImportPositions(small, whole, true).status, ModelImportStatus::Success);
    ASSERT_EQ(whole.parts.size(), 1u);
    EXPECT_EQ(whole.parts[0].vertices.size(), 9u);
    EXPECT_EQ(whole.parts[0].polygons.size(), 8u);

    // Asked before the import: the file is not read.
    {
        const KivTest::LogCapture log;
        const bool stop = true;
        PositionsImportResult result;
        EXPECT_EQ(static_cast<int>(ModelImporter::ImportPositions(small, result, true, &stop).status),
                  static_cast<int>(ModelImportStatus::Cancelled));
        EXPECT_TRUE(result.parts.empty());
        EXPECT_EQ(log.Text(), "");
    }

    // Asked while the large floor is read (its records are being scanned by then): answered at once.
    const fs::path large = folder_ / "large.fbx";
    WriteNavMeshGridFbx(large, LargeFloorCells);
    const KivTest::LogCapture log;
    bool stop = false;
    PositionsImportResult result;
    StopLater later(stop, std::chrono::milliseconds(20));
    const ModelImportStatus status = ModelImporter::ImportPositions(large, result, true, &stop);
    const Clock::time_point returned = Clock::now();
    const double answer = std::chrono::duration<double>(returned - later.SetAt()).count();
    EXPECT_EQ(static_cast<int>(status.status), static_cast<int>(ModelImportStatus::Cancelled));
    EXPECT_TRUE(result.parts.empty());
    EXPECT_LT(answer, AnswerSeconds);
    EXPECT_EQ(log.Text(), "");
}
}  // namespace
