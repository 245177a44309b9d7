/*
 * Steps through a borrowed dialogue with a single index: SetDialogue resets it, Advance raises it
 * only while HasNext allows, and GetCurrentLine reads it.
 */
#include "game/gameplay/dialogue/DialogueController.h"

DialogueController::~DialogueController() = default;

void DialogueController::SetDialogue(const Dialogue* dialogue)
{
    currentDialogue = dialogue;
    currentLine = 0;
}

bool DialogueController::Advance()
{
    if (!HasNext())
    {
        return false;
    }
    ++currentLine;
    return true;
}

bool DialogueController::HasNext() const
{
    // Adding one to the index avoids size() - 1, which would wrap around for an empty list.
    return currentDialogue != nullptr && std::uint32_t(currentLine + 1u) < currentDialogue->lines.size();
}

bool DialogueController::IsLastLine() const
{
    return currentDialogue != nullptr && std::uint32_t(currentLine + 1u) == currentDialogue->lines.size();
}

const std::string* DialogueController::GetCurrentLine() const
{
    if (currentDialogue == nullptr || currentLine >= currentDialogue->lines.size())
    {
        return nullptr;
    }
    return &currentDialogue->lines[currentLine];
}
