// The dialogue table (its records, ids and line counts) and the controller that pages through one dialogue.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"

namespace
{
TEST(DialogueTable, RecordsIdsAndLineCounts)
{
    struct Row
    {
        const char* id;  // null: addressed directly
        std::size_t lines;
    };
    // In the order of definition.
    const Row rows[DialogueTable::RecordCount] = {
        {nullptr, 3},           {nullptr, 4},          {nullptr, 3},        {nullptr, 3},
        {nullptr, 3},           {nullptr, 3},          {nullptr, 3},        {nullptr, 4},
        {"dg_hub_first", 4},    {"dg_hub_second", 3},  {"dg_hub_third", 3}, {"dg_level_first", 3},
        {"dg_level_second", 3}, {"dg_level_third", 3}, {"dg_lv2_first", 3}, {"dg_lv2_second", 3},
        {"dg_lv2_third", 3},    {"dg_lv3_second", 3},  {"dg_lv3_first", 3}, {"dg_lv3_third", 3},
    };
    const Dialogue* const* records = DialogueTable::Records();
    const Dialogue* const named[] = {
        &DialogueTable::DefaultCrewmateDialogue,   &DialogueTable::ShipLaunchDialogue,
        &DialogueTable::ShipCrewMissingDialogue,   &DialogueTable::ShipScrapMissingDialogue,
        &DialogueTable::ShipFirstCrewmateDialogue, &DialogueTable::ShipHalfCrewDialogue,
        &DialogueTable::ShipAloneDialogue,         &DialogueTable::LastCrewmateDialogue};
    std::set<const Dialogue*> distinct;
    std::size_t lineCount = 0;
    for (std::size_t i = 0; i < DialogueTable::RecordCount; ++i)
    {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const Dialogue* record = records[i];
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(distinct.insert(record).second);
        if (i < 8)
        {
            EXPECT_EQ(record, named[i]);
        }
        EXPECT_EQ(record->lines.size(), rows[i].lines);
        lineCount += record->lines.size();
        EXPECT_GE(record->speaker.size(), 5u);
        EXPECT_LE(record->speaker.size(), 12u);
        for (const std::string& line : record->lines)
        {
            EXPECT_FALSE(line.empty());
            EXPECT_LE(line.size(), 111u) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
        if (rows[i].id != nullptr)
        {
            EXPECT_EQ(DialogueTable::Find(rows[i].id), record) << rows[i].id;
        }
    }
    EXPECT_EQ(lineCount, 63u);
    // Exactly the twelve ids, none for the story records.
    EXPECT_EQ(DialogueTable::Ids().size(), 12u);
    for (const auto& [id, record] : DialogueTable::Ids())
    {
        for (std::size_t i = 0; i < 8; ++i)
        {
            EXPECT_NE(record, records[i]) << id;
        }
    }
    // The ship's progress dialogues share one speaker; the player speaks the lonely one.
    for (const Dialogue* shared : {records[2], records[3], records[4], records[5]})
    {
        EXPECT_EQ(shared->speaker, records[1]->speaker);
    }
    EXPECT_NE(records[6]->speaker, records[1]->speaker);
    // Ids match exactly.
    for (const char* miss : {"DG_HUB_FIRST", "dg_hub_first ", "dg", "", "dg_lv4_first"})
    {
        EXPECT_EQ(DialogueTable::Find(miss), nullptr) << miss;
    }
}

TEST(DialogueController, PagesThroughOneDialogueAndStopsAtItsLastLine)
{
    DialogueController controller;
    // Nothing selected: every query is false or null and nothing moves.
    EXPECT_FALSE(controller.Advance());
    EXPECT_FALSE(controller.HasNext());
    EXPECT_FALSE(controller.IsLastLine());
    EXPECT_EQ(controller.GetCurrentLine(), nullptr);
    EXPECT_EQ(controller.GetCurrentDialogue(), nullptr);

    const Dialogue& three = DialogueTable::ShipCrewMissingDialogue;
    controller.SetDialogue(&three);
    struct Step
    {
        bool advanced;  // what Advance returns before the checks (the first row does not advance)
        std::size_t line;
        bool hasNext;
        bool isLast;
    };
    const Step steps[] = {{false, 0, true, false},
                          {true, 1, true, false},
                          {true, 2, false, true},
                          {false, 2, false, true},
                          {false, 2, false, true}};
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        if (i > 0)
        {
            EXPECT_EQ(controller.Advance(), steps[i].advanced);
        }
        ASSERT_NE(controller.GetCurrentLine(), nullptr);
        EXPECT_EQ(controller.GetCurrentLine(), &three.lines[steps[i].line]);
        EXPECT_EQ(controller.HasNext(), steps[i].hasNext);
        EXPECT_EQ(controller.IsLastLine(), steps[i].isLast);
        EXPECT_EQ(controller.GetCurrentDialogue(), &three);
    }

    // Setting the same dialogue again rewinds it; another one starts at its own first line.
    controller.SetDialogue(&three);
    EXPECT_EQ(controller.GetCurrentLine(), &three.lines[0]);
    controller.SetDialogue(&DialogueTable::ShipLaunchDialogue);
    EXPECT_EQ(controller.GetCurrentLine(), &DialogueTable::ShipLaunchDialogue.lines[0]);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(controller.Advance());
    }
    EXPECT_TRUE(controller.IsLastLine());

    // A one-line dialogue is its own last line; null clears the selection.
    const Dialogue single{"Single", {"Only line."}};
    controller.SetDialogue(&single);
    EXPECT_FALSE(controller.HasNext());
    EXPECT_TRUE(controller.IsLastLine());
    EXPECT_FALSE(controller.Advance());
    controller.SetDialogue(nullptr);
    EXPECT_EQ(controller.GetCurrentLine(), nullptr);
    EXPECT_FALSE(controller.IsLastLine());
}
}  // namespace
