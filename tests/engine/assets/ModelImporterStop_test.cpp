// A stop asked of a positions import, as a level load asks when the game closes while it reads the level's
// navigation mesh. The test decides where the stop lands: its stop request answers true from a chosen ask
// on, so how soon the import answers is counted in asks, not timed, and a loaded machine counts the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/assets/ModelImporter.h"
#include "tests/engine/world/NavMeshFbx.h"
#include "tests/support/LogCapture.h"

namespace
{
namespace fs = std::filesystem;

// Two floors of 50 x 50 cells, each its own mesh node: 5,000 triangles a node once triangulated, welded over
// two stretches of PolygonsBetweenStopRequests, and tens of thousands of tokens for the record scan, which
// asks every Kiv::Fbx::TokensBetweenStopRequests of them.
constexpr std::uint32_t FloorCells = 50;
constexpr std::uint32_t Floors = 2;
constexpr std::uint64_t TrianglesPerFloor = 2ULL * FloorCells * FloorCells;
constexpr std::uint64_t StretchesPerFloor =
    (TrianglesPerFloor + ModelImporter::PolygonsBetweenStopRequests - 1) /
    ModelImporter::PolygonsBetweenStopRequests;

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

// Answers true from its Nth ask on (a stop is not taken back), counting the asks and noting how many parts
// the import's result held at each.
class StopAtAsk
{
public:
    StopAtAsk(std::uint64_t at, const PositionsImportResult& result) : at_(at), result_(result) {}
    StopAtAsk(const StopAtAsk&) = delete;
    StopAtAsk& operator=(const StopAtAsk&) = delete;

    Kiv::Fbx::StopRequest Request()
    {
        return [this]
        {
            partsAtAsk_.push_back(result_.parts.size());
            return partsAtAsk_.size() >= at_;
        };
    }
    std::uint64_t Asks() const { return partsAtAsk_.size(); }
    const std::vector<std::size_t>& PartsAtAsk() const { return partsAtAsk_; }

private:
    std::uint64_t at_;
    const PositionsImportResult& result_;
    std::vector<std::size_t> partsAtAsk_;
};

// Where the import stands at each ask, in the order it asks: before the file is opened; before the record
// scan; every so many tokens inside it; before the reader's own parse, the one step no stop reaches; after
// it, before each node's section is read; once the read is done; and every PolygonsBetweenStopRequests
// polygons while each node is welded.
struct AskPlaces
{
    std::uint64_t scanAsks = 0;

    static constexpr std::uint64_t AsksBeforeTheScan = 2;
    static constexpr std::uint64_t AsksOutsideTheScan =
        AsksBeforeTheScan + 2 + Floors + 1 + Floors * StretchesPerFloor;

    bool InsideTheScan(std::uint64_t ask) const
    {
        return ask > AsksBeforeTheScan && ask <= AsksBeforeTheScan + scanAsks;
    }
    // The node being welded at the ask (from 0); -1 before the welding.
    int Welding(std::uint64_t ask) const
    {
        const std::uint64_t weldingFrom = AsksBeforeTheScan + scanAsks + 2 + Floors + 1;
        return ask <= weldingFrom ? -1 : static_cast<int>((ask - weldingFrom - 1) / StretchesPerFloor);
    }
    std::string Name(std::uint64_t ask) const
    {
        const std::uint64_t afterScan = AsksBeforeTheScan + scanAsks;
        if (ask == 1)
        {
            return "before the file is opened";
        }
        if (ask == 2)
        {
            return "before the record scan";
        }
        if (InsideTheScan(ask))
        {
            return "inside the record scan";
        }
        if (ask == afterScan + 1)
        {
            return "before the reader's parse";
        }
        if (ask <= afterScan + 1 + Floors)
        {
            return ask == afterScan + 2 ? "before the first section" : "between sections";
        }
        if (ask == afterScan + 2 + Floors)
        {
            return "once the read is done";
        }
        return "welding node " + std::to_string(Welding(ask) + 1);
    }
};

// Wherever it lands, a stop ends the import at once: status Cancelled, no parts (those of the nodes already
// welded go too), nothing named, and not one more ask, but for the reader's look as its record scan ends.
TEST_F(ModelImporterStopTest, AStopWhereverItLandsEndsAPositionsImportAtOnceWithNothingImportedOrNamed)
{
    const fs::path file = folder_ / "floors.fbx";
    WriteNavMeshGridFbx(file, FloorCells, Floors);

    // Read whole, with a stop asked everywhere and never given.
    PositionsImportResult whole;
    StopAtAsk never(std::numeric_limits<std::uint64_t>::max(), whole);
    ASSERT_EQ(ModelImporter::ImportPositions(file, whole, true, never.Request()).status,
              ModelImportStatus::Success);
    ASSERT_EQ(whole.parts.size(), Floors);
    for (const PositionsMeshPart& part : whole.parts)
    {
        EXPECT_EQ(part.vertices.size(),
                  (FloorCells + 1) * (FloorCells + 1));  // welded into the grid's points
        EXPECT_EQ(part.polygons.size(), TrianglesPerFloor);
    }
    const std::uint64_t asks = never.Asks();
    ASSERT_GT(asks, AskPlaces::AsksOutsideTheScan + 1) << "the record scan asks more than once";
    const AskPlaces places{asks - AskPlaces::AsksOutsideTheScan};
    // The places are where they are taken to be: the second node is welded with the first one's part in the
    // result, and no ask before comes after a part.
    for (std::uint64_t ask = 1; ask <= asks; ++ask)
    {
        EXPECT_EQ(never.PartsAtAsk()[ask - 1], places.Welding(ask) == 1 ? 1u : 0u) << places.Name(ask);
    }

    for (std::uint64_t at = 1; at <= asks; ++at)
    {
        SCOPED_TRACE(testing::Message()
                     << "stopped at ask " << at << " of " << asks << ", " << places.Name(at));
        const KivTest::LogCapture log;
        PositionsImportResult result;
        StopAtAsk stop(at, result);
        const ModelImportStatus status = ModelImporter::ImportPositions(file, result, true, stop.Request());
        EXPECT_EQ(static_cast<int>(status.status), static_cast<int>(ModelImportStatus::Cancelled));
        EXPECT_TRUE(result.parts.empty());
        EXPECT_EQ(stop.Asks(), at + (places.InsideTheScan(at) ? 1 : 0));
        EXPECT_EQ(log.Text(), "");
    }
}
}  // namespace
