#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/audio/AudioHandle.h"
#include "engine/core/math/Matrix4x4.h"
#include "platform/audio/StudioSystem.h"

class Actor;

namespace Kiv
{
// The engine's sound service. Game code plays sounds by numeric sound id: each id is registered once
// against an event path of the loaded banks, then played as a one-shot or kept as an instance through an
// AudioHandle. The main loop calls Update once a frame. The service is internally locked, because
// components built on the level-loading thread create their instances there.
class Audio
{
public:
    struct EventRecord
    {
        std::string path;
        bool loaded = false;
        Platform::Audio::EventDescriptionHandle description;
        std::uint32_t nextInstanceNumber = 0;
        std::unordered_map<std::uint32_t, Platform::Audio::EventInstanceHandle> instances;
    };

    // Sound id to event path, for the whole process.
    static std::unordered_map<std::uint32_t, std::string> EventTable;

    Audio();
    // Plays through the given output and clock instead of OpenAL Soft and the steady clock.
    explicit Audio(Platform::Audio::SystemSettings settings);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Creates the sound system and loads the master banks; a failure of the system leaves a silent
    // service. A bank or sound file that cannot be read is named in the log and leaves out only the events
    // that need it; the other bank still loads.
    void Init();

    bool RegisterEvent(const std::string& eventPath, std::uint32_t soundId);
    bool PlayOneShot(std::uint32_t soundId, const CommonUtilities::Matrix4x4<float>* transform = nullptr);
    AudioHandle CreateInstance(std::uint32_t soundId);
    bool StartInstance(const AudioHandle& handle, Actor* actor = nullptr);
    // stopMode: 0 lets the event fade out, 1 stops at once. The instance stays usable.
    bool StopInstance(const AudioHandle& handle, int stopMode);
    // Gives the instance up: the sound system frees it once it has stopped, and the handle no longer finds
    // it. For an owner that goes (a component destroyed with its level), so kept instances do not pile up.
    bool ReleaseInstance(const AudioHandle& handle);
    bool SetParameter(const AudioHandle& handle, const std::string& name, float value);
    bool SetGlobalParameter(const std::string& name, float value);
    bool SetBusVolume(const std::string& busPath, float volume);
    void SetListener(Actor* actor);
    void UpdateListener();
    void Update();

    // The result code of the last call into the sound system that keeps it (0: none failed).
    std::int32_t GetLastResult() const;
    // The sound system, for tests and tools that read what it plays; null before Init.
    Platform::Audio::StudioSystem* GetSystem() const { return system.get(); }

private:
    bool LoadBank(const std::string& path, int flags);
    EventRecord* GetEventDescription(const std::string& eventPath);
    Platform::Audio::EventInstanceHandle GetEventInstance(const AudioHandle& handle);
    bool Set3DAttributes(Platform::Audio::EventInstanceHandle instance,
                         const CommonUtilities::Matrix4x4<float>& transform);
    bool Keep(Platform::Audio::Result result);

    Actor* listener = nullptr;
    std::unique_ptr<Platform::Audio::StudioSystem> system;
    std::int32_t lastResult = 0;
    std::unordered_map<std::string, Platform::Audio::BankHandle> banks;
    std::unordered_map<std::string, Platform::Audio::BusHandle> buses;
    std::unordered_map<std::string, EventRecord> events;

    Platform::Audio::SystemSettings settings;
    mutable std::mutex mutex;
};
}  // namespace Kiv
