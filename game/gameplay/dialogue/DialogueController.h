#pragma once
#include <cstdint>
#include <string>

#include "engine/core/event/SafeListener.h"
#include "game/gameplay/dialogue/Dialogue.h"

// The one dialogue being shown and the line reached in it. Gameplay chooses the dialogue, the interface's
// overlay shows it and pages through it. Kept from level to level and from game to game until the next
// SetDialogue. Main thread only.
class DialogueController : public Kiv::SafeListener
{
public:
    DialogueController() = default;
    ~DialogueController() override;

    // Starts the dialogue at its first line; null leaves no current dialogue.
    void SetDialogue(const Dialogue* dialogue);
    // Moves to the next line; false, staying on the last line, when there is none (or no dialogue).
    bool Advance();
    bool HasNext() const;
    bool IsLastLine() const;
    // Null without a current dialogue.
    const std::string* GetCurrentLine() const;
    const Dialogue* GetCurrentDialogue() const { return currentDialogue; }

private:
    const Dialogue* currentDialogue = nullptr;
    std::uint32_t currentLine = 0;
};
