#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/BankLoadReport.h"
#include "platform/audio/BankManifest.h"
#include "platform/audio/OutputBackend.h"

namespace Kiv::Platform::Audio
{
// Lets the path maps be searched with a string_view without building a string.
struct PathHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using PathMap = std::unordered_map<std::string, int, PathHash, std::equal_to<>>;

struct SystemSettings
{
    // Makes the output at Initialize; empty means OpenAL Soft.
    std::function<std::unique_ptr<OutputBackend>()> makeOutput;
    // Seconds on a steady clock; empty means std::chrono::steady_clock. Fades, seek speeds and the end of
    // each sound are measured on it.
    std::function<double()> clock;
};

// The sound system: banks of events and buses loaded from bank files, event instances that play the
// events' sounds through an output, named parameters that steer them, bus volumes and one listener.
// Every call takes the system's lock, so any thread may call; Update is meant to run once a frame.
class StudioSystem
{
public:
    static constexpr int kMaxEventParameters = 8;

    // Creates a system; fails with VersionMismatch when layerVersion is not kLayerVersion.
    static Result Create(std::uint32_t layerVersion, std::unique_ptr<StudioSystem>& out,
                         SystemSettings settings = {});
    ~StudioSystem();
    StudioSystem(const StudioSystem&) = delete;
    StudioSystem& operator=(const StudioSystem&) = delete;

    // Opens the output with room for maxChannels sounds heard at once (more play silently).
    Result Initialize(int maxChannels);

    // Banks: a bank file holds a manifest (see BankManifest); its sounds are decoded and handed to the
    // output while it loads, so a bank that loads is ready to play. A sound file that cannot be used
    // leaves out only the events that need it. `report`, when given, tells why a bank was refused and
    // which sound files and events it left out.
    // The bank file is read only when it is a regular file of at most BankManifest::MaxFileBytes.
    Result LoadBankFile(const std::string& path, BankHandle& bank, BankLoadReport* report = nullptr);
    // The same for a bank file whose text its caller read: the path names the bank, and its sounds are read
    // from its folder.
    Result LoadBankText(const std::string& path, std::string_view text, BankHandle& bank,
                        BankLoadReport* report = nullptr);
    Result UnloadBank(BankHandle bank);
    Result GetBusCount(BankHandle bank, int& count) const;
    Result GetBusList(BankHandle bank, BusHandle* buses, int capacity, int& written) const;
    Result GetEventCount(BankHandle bank, int& count) const;
    Result GetEventList(BankHandle bank, EventDescriptionHandle* events, int capacity, int& written) const;
    Result GetBusPath(BusHandle bus, std::string& path) const;
    Result GetEventPath(EventDescriptionHandle event, std::string& path) const;
    // Waits until the sample data of loaded banks is ready (it is once a bank has loaded).
    Result FlushSampleLoading();

    Result GetEvent(std::string_view path, EventDescriptionHandle& event) const;
    Result GetBus(std::string_view path, BusHandle& bus) const;
    Result SetBusVolume(BusHandle bus, float volume);
    Result GetBusVolume(BusHandle bus, float& volume) const;

    // Instances: created stopped; started, stopped and started again at will; a released instance is
    // freed once it has stopped, and its handle then stops resolving.
    Result CreateInstance(EventDescriptionHandle event, EventInstanceHandle& instance);
    Result StartInstance(EventInstanceHandle instance);
    Result StopInstance(EventInstanceHandle instance, StopMode mode);
    Result ReleaseInstance(EventInstanceHandle instance);
    Result SetInstance3DAttributes(EventInstanceHandle instance, const Attributes3D& attributes);
    Result GetPlaybackState(EventInstanceHandle instance, PlaybackState& state) const;
    // Sets a parameter the instance's event declares; it moves at the parameter's seek speed unless
    // ignoreSeekSpeed. Values are clamped to the parameter's range.
    Result SetInstanceParameter(EventInstanceHandle instance, std::string_view name, float value,
                                bool ignoreSeekSpeed);
    Result GetInstanceParameter(EventInstanceHandle instance, std::string_view name, float& value) const;
    // The gain and low-pass high-frequency gain last worked out for the instance (what the output plays).
    Result GetInstanceGain(EventInstanceHandle instance, float& gain) const;
    Result GetInstanceLowpass(EventInstanceHandle instance, float& gainHF) const;

    Result SetGlobalParameter(std::string_view name, float value, bool ignoreSeekSpeed);
    Result GetGlobalParameter(std::string_view name, float& value) const;

    // One listener is supported: count must be 1 and index 0.
    Result SetListenerCount(int count);
    Result SetListenerAttributes(int index, const Attributes3D& attributes);
    // Doppler scale, world units per metre (event distances are in metres) and roll-off scale.
    Result Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale);

    // Advances fades, seek speeds and playback; frees released instances that have stopped.
    Result Update();

    // Live instances (created and not yet freed), and those heard through a voice right now.
    int InstanceCount() const;
    int AudibleInstanceCount() const;

private:
    struct Sound
    {
        std::uint32_t buffer = 0;
        double seconds = 0.0;
    };
    struct Bus
    {
        std::string path;
        int parent = -1;
        float volume = 1.0f;
        float effective = 1.0f;
        std::uint32_t generation = 1;
    };
    struct Parameter
    {
        ParameterDefinition definition;
        float target = 0.0f;
        float current = 0.0f;
    };
    struct Effect
    {
        EffectKind kind;
        bool global;
        int parameter;
        float amount;
    };
    // An event's sound that could not be used (only events that choose one of their sounds keep it): the
    // choice of it plays silence.
    static constexpr int NoSound = -1;
    struct Event
    {
        std::string path;
        int bank = -1;
        std::uint32_t generation = 0;
        bool alive = false;
        std::vector<int> sounds;  // indices into sounds_, or NoSound
        int bus = 0;
        bool loop = false;
        bool positional = false;
        float minDistance = 1.0f;
        float maxDistance = 20.0f;
        float volume = 1.0f;
        float fadeOut = 0.0f;
        std::vector<ParameterDefinition> parameters;
        std::vector<Effect> effects;
    };
    struct Bank
    {
        std::string path;
        std::uint32_t generation = 0;
        bool alive = false;
        std::vector<int> buses;
        std::vector<int> events;
        std::vector<int> sounds;
    };
    struct Instance
    {
        std::uint32_t generation = 0;
        bool alive = false;
        int event = -1;
        PlaybackState state = PlaybackState::Stopped;
        bool released = false;
        std::uint32_t voice = 0;  // 0: no voice (stopped, or playing silently)
        int sound = -1;           // index into sounds_ of what plays
        bool looping = false;
        double startTime = 0.0;
        double endTime = 0.0;  // when not looping
        double fadeStart = 0.0;
        float fade = 1.0f;
        float gain = 0.0f;
        float gainHF = 1.0f;
        Attributes3D attributes;
        std::array<float, kMaxEventParameters> target{};
        std::array<float, kMaxEventParameters> current{};
    };

    explicit StudioSystem(SystemSettings settings);

    double Now() const;
    Instance* Resolve(EventInstanceHandle handle);
    const Instance* Resolve(EventInstanceHandle handle) const;
    const Event* Resolve(EventDescriptionHandle handle) const;
    const Bank* Resolve(BankHandle handle) const;
    int FindBus(std::string_view path) const;
    int FindGlobalParameter(std::string_view name) const;
    int AddBus(const std::string& path);
    // Reads the bank file itself when `text` is null.
    Result LoadBankLocked(const std::string& path, const std::string_view* text, BankHandle& bank,
                          BankLoadReport& report);
    // Why the manifest's events cannot join the loaded ones; empty when they can.
    std::string CheckReferences(const BankManifest& manifest) const;

    float ParameterValue(const Instance& instance, const Effect& effect) const;
    int SelectedSound(const Event& event, const Instance& instance) const;
    double SoundSeconds(int sound) const;  // 0 for NoSound
    bool Sustained(const Event& event, const Instance& instance) const;
    void Play(Instance& instance, double now);
    void UpdateLooping(Instance& instance, double now);
    void StopNow(Instance& instance);
    void Refresh(Instance& instance, double now, bool force);
    void PushPlacement(const Instance& instance);
    void Destroy(int index);

    mutable std::mutex mutex_;
    SystemSettings settings_;
    std::unique_ptr<OutputBackend> output_;
    bool initialized_ = false;
    double lastUpdate_ = 0.0;

    float dopplerScale_ = 1.0f;
    float distanceFactor_ = 1.0f;
    float rollOffScale_ = 1.0f;
    Attributes3D listener_;

    std::vector<Bank> banks_;
    std::vector<Bus> buses_;  // buses_[0] is the master bus "bus:/"
    PathMap busByPath_;
    std::vector<Parameter> globals_;
    std::vector<Event> events_;
    PathMap eventByPath_;
    std::vector<Sound> sounds_;
    std::vector<int> freeSounds_;
    std::vector<Instance> instances_;
    std::vector<int> freeInstances_;
    std::vector<int> liveInstances_;
};
}  // namespace Kiv::Platform::Audio
