/*
 * Registers a table of event paths with the audio service under numeric ids, then starts the music
 * and logs the outcome in one line. Sounds are played by id afterwards, as the interface callbacks
 * do with 34 to 41. Registration comes before the music is created, because the music is asked for
 * by its id too. The audio service must already exist, or the function returns without binding or
 * logging anything.
 */
#include "game/SoundEvents.h"

#include <string>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"

// The id is stored in each row and is not the row's position: the rows are out of numeric order
// and 2 is not used. Renumbering a row would break the code that plays it by number.
const std::array<SoundEventEntry, 40> SoundEventTable = {{
    {1, "event:/Music"},
    {3, "event:/Player/Footstep"},
    {4, "event:/Player/Sprint"},
    {5, "event:/Player/Attack"},
    {6, "event:/Player/TakeDamage"},
    {7, "event:/Player/Defeat"},
    {8, "event:/Player/Bonk"},
    {9, "event:/Player/Fall"},
    {10, "event:/Player/Stun"},
    {11, "event:/Player/Glide Activate"},
    {12, "event:/Player/Glide Loop"},
    {13, "event:/Player/Jump"},
    {14, "event:/Player/Land"},
    {25, "event:/Enemy/Coward/Detect"},
    {26, "event:/Enemy/Coward/Footstep"},
    {27, "event:/Enemy/Coward/Hide"},
    {28, "event:/Enemy/Attack"},
    {29, "event:/Enemy/Defeat"},
    {30, "event:/Enemy/Footstep"},
    {31, "event:/WorldSoundEffect/SmashCrate"},
    {32, "event:/WorldSoundEffect/ScrapCollect"},
    {33, "event:/WorldSoundEffect/JetpackUnlock"},
    {15, "event:/WorldSoundEffect/PodAmbience"},
    {16, "event:/WorldSoundEffect/PodBreak"},
    {17, "event:/Crewmate/Detect"},
    {18, "event:/Crewmate/DialogueVoice"},
    {19, "event:/Crewmate/Slide"},
    {20, "event:/Crewmate/Takeoff"},
    {21, "event:/Ship/AmbienceBroken"},
    {22, "event:/Ship/AmbienceRepair"},
    {23, "event:/Ship/Crash"},
    {24, "event:/Ship/Takeoff"},
    {35, "event:/Interface/DialogueEnter"},
    {34, "event:/Interface/Blip"},
    {36, "event:/Interface/Hover"},
    {37, "event:/Interface/Start"},
    {38, "event:/Interface/Enter"},
    {39, "event:/Interface/Back"},
    {40, "event:/Interface/Dismiss"},
    {41, "event:/Interface/Toggle"},
}};

void InitializeSoundEvents()
{
    Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    if (audio == nullptr)
    {
        return;
    }
    int bound = 0;
    std::string leftOut;
    for (const SoundEventEntry& entry : SoundEventTable)
    {
        // A path the banks lack stays unbound; the line below names it.
        if (audio->RegisterEvent(entry.path, entry.id))
        {
            ++bound;
        }
        else
        {
            // The separator goes in front of each path but the first, so two failures read "a, b".
            leftOut += (leftOut.empty() ? "" : ", ") + std::string(entry.path);
        }
    }
    // The music is never stopped: its handle is not kept.
    const bool music = audio->StartInstance(audio->CreateInstance(MusicSoundId));
    if (leftOut.empty())
    {
        KIV_LOG_INFO("Sounds: {} of {} bound, music {}", bound, SoundEventTable.size(),
                     music ? "playing" : "silent");
    }
    else
    {
        // When nothing was bound, the list would repeat the whole table, so "every sound" is
        // logged in its place.
        KIV_LOG_INFO("Sounds: {} of {} bound, music {}; left out: {}", bound, SoundEventTable.size(),
                     music ? "playing" : "silent", bound == 0 ? std::string("every sound") : leftOut);
    }
}
