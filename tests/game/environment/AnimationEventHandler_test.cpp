/*
 * Checks which sounds and game events the animation event handler produces for named animation
 * frames. The fixture swaps in a recording audio backend and learns which buffer belongs to which
 * sound id, so that TakePlayed can turn raw voice calls back into ids and positions. Tests call
 * the handler directly or dispatch through the event system, then take what was played; taking
 * also clears the record, so each check sees just what came after the one before.
 */
#include "game/AnimationEventHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "game/SoundEvents.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Call = Kiv::Platform::Audio::RecordingBackend::Call;
using Recording = Kiv::Platform::Audio::RecordingBackend;

struct Played
{
    std::uint32_t soundId;
    bool positional;
    Kiv::Platform::Audio::Vector position;
};

class AnimationEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recording backend has to be in place before the sound events are set up, so that the
        // sounds they load go to it.
        recording = services.RegisterRecordingAudio();
        InitializeSoundEvents();
        // Which buffer each sound of the handler plays: the sound's id is read back from its buffer.
        for (std::uint32_t id : {3u, 17u, 26u, 30u})
        {
            // Without the clear, the voices of the ids played before would be mapped again, to
            // this id.
            recording->ClearRecords();
            Kiv::ServiceRegistry::Get<Kiv::Audio>()->PlayOneShot(id);
            for (const auto& record : recording->Records())
            {
                if (record.call == Call::PlayVoice)
                {
                    soundOfBuffer[record.buffer] = id;
                }
            }
        }
        // Fewer than four entries would mean that a sound started no voice or that two share a
        // buffer, and an id could not be told from its buffer.
        ASSERT_EQ(soundOfBuffer.size(), 4u);
        recording->ClearRecords();
        // The two actors stand apart in x and z, so a recorded position tells whose it is. Only
        // the player gets a state component; the footstep case without one relies on that.
        player.transform.SetPosition({100.0f, 20.0f, -300.0f});
        player.AddComponent<PlayerStateComponent>();
        enemy.transform.SetPosition({-50.0f, 0.0f, 75.0f});
    }

    // The sounds started since the last call, with the placement each got.
    std::vector<Played> TakePlayed()
    {
        std::vector<Played> played;
        // Maps a voice to its index in the list. Placements are matched in a second pass, so it
        // does not matter whether a voice was placed before or after it began to play.
        std::map<std::uint32_t, std::size_t> byVoice;
        for (const auto& record : recording->Records())
        {
            if (record.call == Call::PlayVoice)
            {
                byVoice[record.voice] = played.size();
                // A buffer not learned in SetUp makes at() throw, so an unexpected sound fails the
                // test instead of passing as id 0.
                played.push_back({soundOfBuffer.at(record.buffer), false, {}});
            }
        }
        for (const auto& record : recording->Records())
        {
            // A placement whose flag is off leaves the sound marked as not positional. If a voice
            // is placed several times, the last one counts.
            if (record.call == Call::SetVoicePlacement && record.flag && byVoice.count(record.voice))
            {
                played[byVoice[record.voice]].positional = true;
                played[byVoice[record.voice]].position = record.position;
            }
        }
        recording->ClearRecords();
        return played;
    }

    // Declared first, so the services are destroyed after the handler and the actors.
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Recording* recording = nullptr;
    std::map<std::uint32_t, std::uint32_t> soundOfBuffer;
    PassiveHandler::AnimationEventHandler handler;
    Actor player;
    Actor enemy;
};

TEST_F(AnimationEvents, FrameEventsPlayTheirSoundsWhereTheActorIs)
{
    struct Case
    {
        const char* name;
        Actor* actor;
        bool airborne;
        std::optional<std::uint32_t> sound;
        // False means that the placement is not checked, not that the sound must lack one.
        bool atActor;
    };
    // The misspelt rows pin exact matching: a change of case or a trailing space must play
    // nothing. The last two names raise game events instead, which the next test counts.
    const std::vector<Case> cases = {
        {"CrewmateDetect", &enemy, false, 17u, false},
        {"EnemyCowardFootstep", &enemy, false, 26u, true},
        {"EnemyFootstep", &enemy, false, 30u, true},
        {"PlayerFootstep", &player, false, 3u, true},
        {"PlayerFootstep", &player, true, std::nullopt, false},  // airborne
        {"PlayerFootstep", &enemy, false, std::nullopt, false},  // no player state
        {"playerfootstep", &player, false, std::nullopt, false},
        {"EnemyFootstep ", &enemy, false, std::nullopt, false},
        {"", &enemy, false, std::nullopt, false},
        {"DialogueStart", &enemy, false, std::nullopt, false},
        {"FlyAwayStart", &enemy, false, std::nullopt, false},
    };
    for (const Case& c : cases)
    {
        // Set for every row, so the airborne row does not silence those after it.
        player.GetComponent<PlayerStateComponent>()->SetAirborne(c.airborne);
        handler.OnAnimationEvent({c.actor, c.name});
        const std::vector<Played> played = TakePlayed();
        if (!c.sound)
        {
            EXPECT_TRUE(played.empty()) << "'" << c.name << "'";
            continue;
        }
        ASSERT_EQ(played.size(), 1u) << c.name;
        EXPECT_EQ(played[0].soundId, *c.sound) << c.name;
        if (c.atActor)
        {
            ASSERT_TRUE(played[0].positional) << c.name;
            const auto position = c.actor->transform.GetPosition();
            // Height is left out of the comparison; only x and z must match the actor.
            EXPECT_EQ(played[0].position.x, position.x) << c.name;
            EXPECT_EQ(played[0].position.z, position.z) << c.name;
        }
    }
}

TEST_F(AnimationEvents, CrewmateMomentsAreRaisedForEveryListenerEvenWithoutSound)
{
    int dialogues = 0;
    int flights = 0;
    auto dialogue = Kiv::Event::Subscribe<GameEvent::CrewmateFrameEventDialogue>(
        [&](const GameEvent::CrewmateFrameEventDialogue&) { ++dialogues; });
    auto flight = Kiv::Event::Subscribe<GameEvent::CrewmateFlyAway>([&](const GameEvent::CrewmateFlyAway&)
                                                                    { ++flights; });
    handler.OnAnimationEvent({&enemy, "DialogueStart"});  // any actor, crewmate or not
    handler.OnAnimationEvent({nullptr, "FlyAwayStart"});
    // From here on the handler finds no audio service, yet the dialogue event must still be
    // raised.
    Kiv::ServiceRegistry::Remove<Kiv::Audio>();
    handler.OnAnimationEvent({&player, "DialogueStart"});
    handler.OnAnimationEvent({&player, "PlayerFootstep"});  // no audio: nothing, no failure
    // The listeners hold references to this test's local counters, so they must go before the test
    // returns.
    Kiv::Event::Unsubscribe<GameEvent::CrewmateFrameEventDialogue>(dialogue.get());
    Kiv::Event::Unsubscribe<GameEvent::CrewmateFlyAway>(flight.get());
    // One dialogue came from the enemy and one from the player after the audio was removed; the
    // single flight came with a null actor.
    EXPECT_EQ(dialogues, 2);
    EXPECT_EQ(flights, 1);
}

TEST_F(AnimationEvents, SubscribedHandlerHearsTheAnimationRuntimeUntilItGoes)
{
    {
        // The inner scope ends this handler's life before the last dispatch. The fixture's own
        // handler is not subscribed here, so each event should give one sound, in dispatch order.
        PassiveHandler::AnimationEventHandler subscribed;
        subscribed.Subscribe();
        Kiv::Event::Dispatch(Kiv::Event::AnimationEvent{&enemy, "EnemyFootstep"});
        Kiv::Event::Dispatch(Kiv::Event::AnimationEvent{&enemy, "EnemyCowardFootstep"});
        const std::vector<Played> played = TakePlayed();
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(played[0].soundId, 30u);
        EXPECT_EQ(played[1].soundId, 26u);
    }
    // The handler is gone: the runtime's events reach nothing (a subscription left behind would call
    // into freed memory).
    Kiv::Event::Dispatch(Kiv::Event::AnimationEvent{&enemy, "EnemyFootstep"});
    EXPECT_TRUE(TakePlayed().empty());
}
}  // namespace
