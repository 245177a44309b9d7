#include "platform/audio/StudioSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/audio/Attenuation.h"
#include "platform/audio/OpenALBackend.h"
#include "platform/audio/SampleData.h"

namespace Kiv::Platform::Audio
{
namespace
{
constexpr float kSpeedOfSoundMetres = 343.3f;
// Changes smaller than this are not sent to the output again.
constexpr float kChangeThreshold = 1e-4f;

bool ValidFloat(float value)
{
    return std::isfinite(value);
}

bool ValidVector(const Vector& v)
{
    return ValidFloat(v.x) && ValidFloat(v.y) && ValidFloat(v.z);
}

// The parent of "bus:/A/B" is "bus:/A"; the parent of "bus:/A" is the master bus "bus:/".
std::string ParentPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash < 4)
    {
        return "bus:/";
    }
    return slash == 4 ? "bus:/" : path.substr(0, slash);
}

template <typename Handle>
Handle MakeHandle(std::size_t index, std::uint32_t generation)
{
    return Handle{std::uint32_t(index), generation};
}
}  // namespace

Result StudioSystem::Create(std::uint32_t layerVersion, std::unique_ptr<StudioSystem>& out,
                            SystemSettings settings)
{
    out.reset();
    if (layerVersion != kLayerVersion)
    {
        return Result::VersionMismatch;
    }
    out.reset(new StudioSystem(std::move(settings)));
    return Result::Ok;
}

StudioSystem::StudioSystem(SystemSettings settings) : settings_(std::move(settings))
{
    if (!settings_.clock)
    {
        const auto origin = std::chrono::steady_clock::now();
        settings_.clock = [origin]
        { return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count(); };
    }
    buses_.push_back(Bus{"bus:/"});
    busByPath_.emplace("bus:/", 0);
}

StudioSystem::~StudioSystem()
{
    std::lock_guard lock(mutex_);
    if (output_)
    {
        for (Instance& instance : instances_)
        {
            if (instance.alive && instance.voice != 0)
            {
                output_->ReleaseVoice(instance.voice);
            }
        }
        for (const Sound& sound : sounds_)
        {
            if (sound.buffer != 0)
            {
                output_->DestroyBuffer(sound.buffer);
            }
        }
        output_->Close();
    }
}

double StudioSystem::Now() const
{
    return settings_.clock();
}

Result StudioSystem::Initialize(int maxChannels)
{
    std::lock_guard lock(mutex_);
    if (initialized_)
    {
        return Result::AlreadyInitialized;
    }
    if (maxChannels <= 0)
    {
        return Result::InvalidParameter;
    }
    std::unique_ptr<OutputBackend> output =
        settings_.makeOutput ? settings_.makeOutput() : std::make_unique<OpenALBackend>();
    if (!output)
    {
        return Result::OutputFailed;
    }
    const Result opened = output->Open(maxChannels);
    if (opened != Result::Ok)
    {
        return opened;
    }
    output_ = std::move(output);
    output_->SetDoppler(dopplerScale_, kSpeedOfSoundMetres * distanceFactor_);
    output_->SetListener(listener_);
    initialized_ = true;
    lastUpdate_ = Now();
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------------------
// Banks

int StudioSystem::FindBus(std::string_view path) const
{
    auto it = busByPath_.find(path);
    return it == busByPath_.end() ? -1 : it->second;
}

int StudioSystem::FindGlobalParameter(std::string_view name) const
{
    for (std::size_t i = 0; i < globals_.size(); ++i)
    {
        if (globals_[i].definition.name == name)
        {
            return int(i);
        }
    }
    return -1;
}

int StudioSystem::AddBus(const std::string& path)
{
    const int existing = FindBus(path);
    if (existing >= 0)
    {
        return existing;
    }
    const int parent = AddBus(ParentPath(path));
    buses_.push_back(Bus{path, parent});
    const int index = int(buses_.size() - 1);
    busByPath_.emplace(path, index);
    return index;
}

Result StudioSystem::LoadBankFile(const std::string& path, BankHandle& bank)
{
    std::lock_guard lock(mutex_);
    return LoadBankLocked(path, bank);
}

Result StudioSystem::LoadBankLocked(const std::string& path, BankHandle& bank)
{
    bank = {};
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    for (const Bank& loaded : banks_)
    {
        if (loaded.alive && loaded.path == path)
        {
            return Result::BankAlreadyLoaded;
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
    {
        return Result::FileNotFound;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return Result::FileUnreadable;
    }
    std::ostringstream text;
    text << file.rdbuf();
    BankManifest manifest;
    const Result parsed = BankManifest::Parse(text.str(), manifest);
    if (parsed != Result::Ok)
    {
        return parsed;
    }

    // Check every reference before anything changes, so a bad bank leaves the system as it was.
    for (const EventDefinition& event : manifest.events)
    {
        if (eventByPath_.count(event.path) != 0)
        {
            return Result::BankMalformed;
        }
        const bool busDeclared =
            FindBus(event.bus) >= 0 ||
            std::find(manifest.buses.begin(), manifest.buses.end(), event.bus) != manifest.buses.end();
        if (!busDeclared || event.parameters.size() > std::size_t(kMaxEventParameters))
        {
            return Result::BankMalformed;
        }
        for (const EffectDefinition& effect : event.effects)
        {
            const bool local = std::any_of(event.parameters.begin(), event.parameters.end(),
                                           [&](const auto& p) { return p.name == effect.parameter; });
            const bool global = FindGlobalParameter(effect.parameter) >= 0 ||
                                std::any_of(manifest.parameters.begin(), manifest.parameters.end(),
                                            [&](const auto& p) { return p.name == effect.parameter; });
            if (!local && !global)
            {
                return Result::BankMalformed;
            }
        }
    }

    // Decode every sound the bank names, once per file, relative to the bank's folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::unordered_map<std::string, int> soundByFile;
    std::vector<int> newSounds;
    auto rollBack = [&]
    {
        for (int index : newSounds)
        {
            output_->DestroyBuffer(sounds_[index].buffer);
            sounds_[index] = Sound{};
            freeSounds_.push_back(index);
        }
    };
    for (const EventDefinition& event : manifest.events)
    {
        for (const std::string& file : event.sounds)
        {
            if (soundByFile.count(file) != 0)
            {
                continue;
            }
            SampleData data;
            Result decoded = SampleData::Decode(folder / file, data);
            std::uint32_t buffer = 0;
            if (decoded == Result::Ok && event.positional && data.channels != 1)
            {
                decoded = Result::SoundDecode;  // only one-channel sounds can be placed in the world
            }
            if (decoded == Result::Ok)
            {
                decoded = output_->CreateBuffer(data, buffer);
            }
            if (decoded != Result::Ok)
            {
                rollBack();
                return decoded;
            }
            int index;
            if (!freeSounds_.empty())
            {
                index = freeSounds_.back();
                freeSounds_.pop_back();
            }
            else
            {
                index = int(sounds_.size());
                sounds_.emplace_back();
            }
            sounds_[index] = Sound{buffer, data.Seconds()};
            newSounds.push_back(index);
            soundByFile.emplace(file, index);
        }
    }

    // Commit.
    std::size_t slot = 0;
    while (slot < banks_.size() && banks_[slot].alive)
    {
        ++slot;
    }
    if (slot == banks_.size())
    {
        banks_.emplace_back();
    }
    Bank& target = banks_[slot];
    target.path = path;
    target.alive = true;
    target.generation += 1;
    target.buses.clear();
    target.events.clear();
    target.sounds = newSounds;
    for (const std::string& busPath : manifest.buses)
    {
        target.buses.push_back(AddBus(busPath));
    }
    for (const ParameterDefinition& parameter : manifest.parameters)
    {
        if (FindGlobalParameter(parameter.name) < 0)
        {
            globals_.push_back(Parameter{parameter, parameter.defaultValue, parameter.defaultValue});
        }
    }
    for (const EventDefinition& definition : manifest.events)
    {
        std::size_t index = 0;
        while (index < events_.size() && events_[index].alive)
        {
            ++index;
        }
        if (index == events_.size())
        {
            events_.emplace_back();
        }
        Event& event = events_[index];
        const std::uint32_t generation = event.generation + 1;
        event = Event{};
        event.generation = generation;
        event.alive = true;
        event.path = definition.path;
        event.bank = int(slot);
        for (const std::string& file : definition.sounds)
        {
            event.sounds.push_back(soundByFile.at(file));
        }
        event.bus = FindBus(definition.bus);
        event.loop = definition.loop;
        event.positional = definition.positional;
        event.minDistance = definition.minDistance;
        event.maxDistance = definition.maxDistance;
        event.volume = definition.volume;
        event.fadeOut = definition.fadeOut;
        event.parameters = definition.parameters;
        for (const EffectDefinition& effect : definition.effects)
        {
            int local = -1;
            for (std::size_t p = 0; p < definition.parameters.size(); ++p)
            {
                if (definition.parameters[p].name == effect.parameter)
                {
                    local = int(p);
                    break;
                }
            }
            event.effects.push_back(Effect{effect.kind, local < 0,
                                           local < 0 ? FindGlobalParameter(effect.parameter) : local,
                                           effect.amount});
        }
        eventByPath_.emplace(event.path, int(index));
        target.events.push_back(int(index));
    }
    bank = MakeHandle<BankHandle>(slot, target.generation);
    return Result::Ok;
}

Result StudioSystem::UnloadBank(BankHandle handle)
{
    std::lock_guard lock(mutex_);
    if (Resolve(handle) == nullptr)
    {
        return Result::InvalidHandle;
    }
    Bank& bank = banks_[handle.index];
    // Instances of the bank's events end with it.
    for (std::size_t i = liveInstances_.size(); i > 0; --i)
    {
        const int index = liveInstances_[i - 1];
        if (events_[instances_[index].event].bank == int(handle.index))
        {
            Destroy(index);
        }
    }
    for (int index : bank.events)
    {
        eventByPath_.erase(events_[index].path);
        events_[index].alive = false;
    }
    for (int index : bank.sounds)
    {
        output_->DestroyBuffer(sounds_[index].buffer);
        sounds_[index] = Sound{};
        freeSounds_.push_back(index);
    }
    bank.alive = false;
    bank.events.clear();
    bank.sounds.clear();
    bank.buses.clear();
    return Result::Ok;
}

const StudioSystem::Bank* StudioSystem::Resolve(BankHandle handle) const
{
    if (!handle.IsValid() || handle.index >= banks_.size())
    {
        return nullptr;
    }
    const Bank& bank = banks_[handle.index];
    return bank.alive && bank.generation == handle.generation ? &bank : nullptr;
}

Result StudioSystem::GetBusCount(BankHandle handle, int& count) const
{
    std::lock_guard lock(mutex_);
    const Bank* bank = Resolve(handle);
    count = bank ? int(bank->buses.size()) : 0;
    return bank ? Result::Ok : Result::InvalidHandle;
}

Result StudioSystem::GetBusList(BankHandle handle, BusHandle* buses, int capacity, int& written) const
{
    std::lock_guard lock(mutex_);
    written = 0;
    const Bank* bank = Resolve(handle);
    if (bank == nullptr)
    {
        return Result::InvalidHandle;
    }
    if (capacity < 0 || (capacity > 0 && buses == nullptr))
    {
        return Result::InvalidParameter;
    }
    for (int index : bank->buses)
    {
        if (written == capacity)
        {
            break;
        }
        buses[written++] = MakeHandle<BusHandle>(std::size_t(index), buses_[index].generation);
    }
    return Result::Ok;
}

Result StudioSystem::GetEventCount(BankHandle handle, int& count) const
{
    std::lock_guard lock(mutex_);
    const Bank* bank = Resolve(handle);
    count = bank ? int(bank->events.size()) : 0;
    return bank ? Result::Ok : Result::InvalidHandle;
}

Result StudioSystem::GetEventList(BankHandle handle, EventDescriptionHandle* events, int capacity,
                                  int& written) const
{
    std::lock_guard lock(mutex_);
    written = 0;
    const Bank* bank = Resolve(handle);
    if (bank == nullptr)
    {
        return Result::InvalidHandle;
    }
    if (capacity < 0 || (capacity > 0 && events == nullptr))
    {
        return Result::InvalidParameter;
    }
    for (int index : bank->events)
    {
        if (written == capacity)
        {
            break;
        }
        events[written++] = MakeHandle<EventDescriptionHandle>(std::size_t(index), events_[index].generation);
    }
    return Result::Ok;
}

Result StudioSystem::GetBusPath(BusHandle handle, std::string& path) const
{
    std::lock_guard lock(mutex_);
    if (!handle.IsValid() || handle.index >= buses_.size() ||
        buses_[handle.index].generation != handle.generation)
    {
        return Result::InvalidHandle;
    }
    path = buses_[handle.index].path;
    return Result::Ok;
}

Result StudioSystem::GetEventPath(EventDescriptionHandle handle, std::string& path) const
{
    std::lock_guard lock(mutex_);
    const Event* event = Resolve(handle);
    if (event == nullptr)
    {
        return Result::InvalidHandle;
    }
    path = event->path;
    return Result::Ok;
}

Result StudioSystem::FlushSampleLoading()
{
    std::lock_guard lock(mutex_);
    return initialized_ ? Result::Ok : Result::NotInitialized;
}

// ---------------------------------------------------------------------------------------------------------
// Events and buses

const StudioSystem::Event* StudioSystem::Resolve(EventDescriptionHandle handle) const
{
    if (!handle.IsValid() || handle.index >= events_.size())
    {
        return nullptr;
    }
    const Event& event = events_[handle.index];
    return event.alive && event.generation == handle.generation ? &event : nullptr;
}

Result StudioSystem::GetEvent(std::string_view path, EventDescriptionHandle& handle) const
{
    std::lock_guard lock(mutex_);
    handle = {};
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    auto it = eventByPath_.find(path);
    if (it == eventByPath_.end())
    {
        return Result::EventNotFound;
    }
    handle = MakeHandle<EventDescriptionHandle>(std::size_t(it->second), events_[it->second].generation);
    return Result::Ok;
}

Result StudioSystem::GetBus(std::string_view path, BusHandle& handle) const
{
    std::lock_guard lock(mutex_);
    handle = {};
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    const int index = FindBus(path);
    if (index < 0)
    {
        return Result::BusNotFound;
    }
    handle = MakeHandle<BusHandle>(std::size_t(index), buses_[index].generation);
    return Result::Ok;
}

Result StudioSystem::SetBusVolume(BusHandle handle, float volume)
{
    std::lock_guard lock(mutex_);
    if (!handle.IsValid() || handle.index >= buses_.size() ||
        buses_[handle.index].generation != handle.generation)
    {
        return Result::InvalidHandle;
    }
    if (!ValidFloat(volume) || volume < 0.0f)
    {
        return Result::InvalidParameter;
    }
    buses_[handle.index].volume = volume;
    return Result::Ok;  // heard from the next update on
}

Result StudioSystem::GetBusVolume(BusHandle handle, float& volume) const
{
    std::lock_guard lock(mutex_);
    if (!handle.IsValid() || handle.index >= buses_.size() ||
        buses_[handle.index].generation != handle.generation)
    {
        return Result::InvalidHandle;
    }
    volume = buses_[handle.index].volume;
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------------------
// Instances

StudioSystem::Instance* StudioSystem::Resolve(EventInstanceHandle handle)
{
    if (!handle.IsValid() || handle.index >= instances_.size())
    {
        return nullptr;
    }
    Instance& instance = instances_[handle.index];
    return instance.alive && instance.generation == handle.generation ? &instance : nullptr;
}

const StudioSystem::Instance* StudioSystem::Resolve(EventInstanceHandle handle) const
{
    return const_cast<StudioSystem*>(this)->Resolve(handle);
}

Result StudioSystem::CreateInstance(EventDescriptionHandle eventHandle, EventInstanceHandle& handle)
{
    std::lock_guard lock(mutex_);
    handle = {};
    const Event* event = Resolve(eventHandle);
    if (event == nullptr)
    {
        return Result::InvalidHandle;
    }
    int index;
    if (!freeInstances_.empty())
    {
        index = freeInstances_.back();
        freeInstances_.pop_back();
    }
    else
    {
        index = int(instances_.size());
        instances_.emplace_back();
    }
    Instance& instance = instances_[index];
    const std::uint32_t generation = instance.generation + 1 == 0 ? 1 : instance.generation + 1;
    instance = Instance{};
    instance.generation = generation;
    instance.alive = true;
    instance.event = int(eventHandle.index);
    for (std::size_t p = 0; p < event->parameters.size(); ++p)
    {
        instance.target[p] = instance.current[p] = event->parameters[p].defaultValue;
    }
    liveInstances_.push_back(index);
    handle = MakeHandle<EventInstanceHandle>(std::size_t(index), generation);
    return Result::Ok;
}

float StudioSystem::ParameterValue(const Instance& instance, const Effect& effect) const
{
    return effect.global ? globals_[effect.parameter].current : instance.current[effect.parameter];
}

int StudioSystem::SelectedSound(const Event& event, const Instance& instance) const
{
    int choice = 0;
    for (const Effect& effect : event.effects)
    {
        if (effect.kind == EffectKind::Select)
        {
            const float value = std::round(ParameterValue(instance, effect));
            choice = std::clamp(int(value), 0, int(event.sounds.size()) - 1);
        }
    }
    return event.sounds[choice];
}

bool StudioSystem::Sustained(const Event& event, const Instance& instance) const
{
    bool sustained = event.loop;
    for (const Effect& effect : event.effects)
    {
        if (effect.kind == EffectKind::Sustain)
        {
            sustained = sustained && ParameterValue(instance, effect) >= 0.5f;
        }
    }
    return sustained;
}

void StudioSystem::PushPlacement(const Instance& instance)
{
    if (instance.voice != 0)
    {
        const Event& event = events_[instance.event];
        output_->SetVoicePlacement(instance.voice, event.positional, instance.attributes.position,
                                   instance.attributes.velocity);
    }
}

void StudioSystem::Play(Instance& instance, double now)
{
    const Event& event = events_[instance.event];
    instance.sound = SelectedSound(event, instance);
    instance.looping = Sustained(event, instance);
    instance.startTime = now;
    instance.endTime = now + sounds_[instance.sound].seconds;
    instance.fade = 1.0f;
    instance.state = PlaybackState::Playing;
    if (instance.voice == 0 && !output_->AcquireVoice(instance.voice))
    {
        instance.voice = 0;  // plays silently until a voice frees up
    }
    if (instance.voice != 0)
    {
        PushPlacement(instance);
        Refresh(instance, now, true);
        output_->PlayVoice(instance.voice, sounds_[instance.sound].buffer, instance.looping, 0.0f);
    }
    else
    {
        Refresh(instance, now, false);
    }
}

void StudioSystem::UpdateLooping(Instance& instance, double now)
{
    const bool looping = Sustained(events_[instance.event], instance);
    if (looping == instance.looping)
    {
        return;
    }
    instance.looping = looping;
    const double length = std::max(sounds_[instance.sound].seconds, 1e-6);
    // Play out the pass that is under way.
    instance.endTime =
        instance.startTime + std::max(1.0, std::ceil((now - instance.startTime) / length)) * length;
    if (instance.voice != 0)
    {
        output_->SetVoiceLooping(instance.voice, looping);
    }
}

void StudioSystem::StopNow(Instance& instance)
{
    if (instance.voice != 0)
    {
        output_->ReleaseVoice(instance.voice);
        instance.voice = 0;
    }
    instance.state = PlaybackState::Stopped;
    instance.fade = 1.0f;
}

// Works out the instance's gain and low-pass from its event, bus, fade, parameters and distance, and
// hands them to its voice when they changed.
void StudioSystem::Refresh(Instance& instance, double now, bool force)
{
    const Event& event = events_[instance.event];
    if (instance.state == PlaybackState::Stopping)
    {
        const double elapsed = now - instance.fadeStart;
        instance.fade = event.fadeOut > 0.0f ? float(std::max(0.0, 1.0 - elapsed / event.fadeOut)) : 0.0f;
    }
    float gain = event.volume * buses_[event.bus].effective * instance.fade;
    float gainHF = 1.0f;
    for (const Effect& effect : event.effects)
    {
        const float value = ParameterValue(instance, effect);
        if (effect.kind == EffectKind::Volume)
        {
            gain *= std::max(0.0f, value);
        }
        else if (effect.kind == EffectKind::Lowpass)
        {
            const float amount = std::clamp(value, 0.0f, 1.0f);
            gainHF = std::min(gainHF, 1.0f + (effect.amount - 1.0f) * amount);
        }
    }
    if (event.positional)
    {
        gain *= DistanceGain(instance.attributes.position, listener_.position,
                             event.minDistance * distanceFactor_, event.maxDistance * distanceFactor_,
                             rollOffScale_);
    }
    if (instance.voice != 0)
    {
        if (force || std::abs(gain - instance.gain) > kChangeThreshold)
        {
            output_->SetVoiceGain(instance.voice, gain);
        }
        if (force || std::abs(gainHF - instance.gainHF) > kChangeThreshold)
        {
            output_->SetVoiceLowpass(instance.voice, gainHF);
        }
    }
    instance.gain = gain;
    instance.gainHF = gainHF;
}

Result StudioSystem::StartInstance(EventInstanceHandle handle)
{
    std::lock_guard lock(mutex_);
    Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    // Starting a playing instance starts it again from the beginning.
    Play(*instance, Now());
    return Result::Ok;
}

Result StudioSystem::StopInstance(EventInstanceHandle handle, StopMode mode)
{
    std::lock_guard lock(mutex_);
    Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    if (mode != StopMode::AllowFadeOut && mode != StopMode::Immediate)
    {
        return Result::InvalidParameter;
    }
    if (instance->state == PlaybackState::Stopped)
    {
        return Result::Ok;
    }
    const Event& event = events_[instance->event];
    if (mode == StopMode::Immediate || event.fadeOut <= 0.0f)
    {
        StopNow(*instance);
    }
    else if (instance->state == PlaybackState::Playing)
    {
        instance->state = PlaybackState::Stopping;
        instance->fadeStart = Now();
    }
    return Result::Ok;
}

Result StudioSystem::ReleaseInstance(EventInstanceHandle handle)
{
    std::lock_guard lock(mutex_);
    Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    instance->released = true;  // freed by the update that finds it stopped
    return Result::Ok;
}

Result StudioSystem::SetInstance3DAttributes(EventInstanceHandle handle, const Attributes3D& attributes)
{
    std::lock_guard lock(mutex_);
    Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    if (!ValidVector(attributes.position) || !ValidVector(attributes.velocity) ||
        !ValidVector(attributes.forward) || !ValidVector(attributes.up))
    {
        return Result::InvalidParameter;
    }
    instance->attributes = attributes;
    if (instance->state != PlaybackState::Stopped)
    {
        PushPlacement(*instance);
        Refresh(*instance, Now(), false);
    }
    return Result::Ok;
}

Result StudioSystem::GetPlaybackState(EventInstanceHandle handle, PlaybackState& state) const
{
    std::lock_guard lock(mutex_);
    const Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        state = PlaybackState::Stopped;
        return Result::InvalidHandle;
    }
    state = instance->state;
    return Result::Ok;
}

Result StudioSystem::SetInstanceParameter(EventInstanceHandle handle, std::string_view name, float value,
                                          bool ignoreSeekSpeed)
{
    std::lock_guard lock(mutex_);
    Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    if (!ValidFloat(value))
    {
        return Result::InvalidParameter;
    }
    const Event& event = events_[instance->event];
    for (std::size_t p = 0; p < event.parameters.size(); ++p)
    {
        const ParameterDefinition& definition = event.parameters[p];
        if (definition.name == name)
        {
            instance->target[p] = std::clamp(value, definition.minimum, definition.maximum);
            if (ignoreSeekSpeed || definition.seekSpeed <= 0.0f)
            {
                instance->current[p] = instance->target[p];
                if (instance->state != PlaybackState::Stopped)
                {
                    UpdateLooping(*instance, Now());  // a loop let go ends with the pass under way
                }
            }
            return Result::Ok;  // gains follow at the next update
        }
    }
    return Result::ParameterNotFound;
}

Result StudioSystem::GetInstanceParameter(EventInstanceHandle handle, std::string_view name,
                                          float& value) const
{
    std::lock_guard lock(mutex_);
    const Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    const Event& event = events_[instance->event];
    for (std::size_t p = 0; p < event.parameters.size(); ++p)
    {
        if (event.parameters[p].name == name)
        {
            value = instance->current[p];
            return Result::Ok;
        }
    }
    return Result::ParameterNotFound;
}

Result StudioSystem::GetInstanceGain(EventInstanceHandle handle, float& gain) const
{
    std::lock_guard lock(mutex_);
    const Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    gain = instance->state == PlaybackState::Stopped ? 0.0f : instance->gain;
    return Result::Ok;
}

Result StudioSystem::GetInstanceLowpass(EventInstanceHandle handle, float& gainHF) const
{
    std::lock_guard lock(mutex_);
    const Instance* instance = Resolve(handle);
    if (instance == nullptr)
    {
        return Result::InvalidHandle;
    }
    gainHF = instance->gainHF;
    return Result::Ok;
}

Result StudioSystem::SetGlobalParameter(std::string_view name, float value, bool ignoreSeekSpeed)
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    const int index = FindGlobalParameter(name);
    if (index < 0)
    {
        return Result::ParameterNotFound;
    }
    if (!ValidFloat(value))
    {
        return Result::InvalidParameter;
    }
    Parameter& parameter = globals_[index];
    parameter.target = std::clamp(value, parameter.definition.minimum, parameter.definition.maximum);
    if (ignoreSeekSpeed || parameter.definition.seekSpeed <= 0.0f)
    {
        parameter.current = parameter.target;
    }
    return Result::Ok;
}

Result StudioSystem::GetGlobalParameter(std::string_view name, float& value) const
{
    std::lock_guard lock(mutex_);
    const int index = FindGlobalParameter(name);
    if (index < 0)
    {
        return Result::ParameterNotFound;
    }
    value = globals_[index].current;
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------------------
// Listener and settings

Result StudioSystem::SetListenerCount(int count)
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    return count == 1 ? Result::Ok : Result::InvalidParameter;
}

Result StudioSystem::SetListenerAttributes(int index, const Attributes3D& attributes)
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    if (index != 0 || !ValidVector(attributes.position) || !ValidVector(attributes.velocity) ||
        !ValidVector(attributes.forward) || !ValidVector(attributes.up))
    {
        return Result::InvalidParameter;
    }
    listener_ = attributes;
    output_->SetListener(listener_);
    return Result::Ok;  // distances are worked out again by the next update
}

Result StudioSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale)
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    if (!ValidFloat(dopplerScale) || !ValidFloat(distanceFactor) || !ValidFloat(rollOffScale) ||
        dopplerScale < 0.0f || distanceFactor <= 0.0f || rollOffScale < 0.0f)
    {
        return Result::InvalidParameter;
    }
    dopplerScale_ = dopplerScale;
    distanceFactor_ = distanceFactor;
    rollOffScale_ = rollOffScale;
    output_->SetDoppler(dopplerScale_, kSpeedOfSoundMetres * distanceFactor_);
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------------------
// Update

void StudioSystem::Destroy(int index)
{
    Instance& instance = instances_[index];
    if (instance.voice != 0)
    {
        output_->ReleaseVoice(instance.voice);
    }
    instance.alive = false;
    instance.voice = 0;
    freeInstances_.push_back(index);
    auto it = std::find(liveInstances_.begin(), liveInstances_.end(), index);
    if (it != liveInstances_.end())
    {
        *it = liveInstances_.back();
        liveInstances_.pop_back();
    }
}

Result StudioSystem::Update()
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    const double now = Now();
    const float elapsed = float(std::max(0.0, now - lastUpdate_));
    lastUpdate_ = now;

    auto seek = [elapsed](float& current, float target, float speed)
    {
        const float step = speed * elapsed;
        current = current < target ? std::min(target, current + step) : std::max(target, current - step);
    };
    for (Parameter& parameter : globals_)
    {
        seek(parameter.current, parameter.target, parameter.definition.seekSpeed);
    }
    // Buses are listed after their parents, so one pass multiplies down the tree.
    for (Bus& bus : buses_)
    {
        bus.effective = bus.volume * (bus.parent >= 0 ? buses_[bus.parent].effective : 1.0f);
    }

    output_->BeginBatch();
    for (std::size_t i = 0; i < liveInstances_.size();)
    {
        const int index = liveInstances_[i];
        Instance& instance = instances_[index];
        const Event& event = events_[instance.event];
        for (std::size_t p = 0; p < event.parameters.size(); ++p)
        {
            seek(instance.current[p], instance.target[p], event.parameters[p].seekSpeed);
        }
        if (instance.state != PlaybackState::Stopped)
        {
            // A change of the selected sound starts the new one from its beginning.
            const int sound = SelectedSound(event, instance);
            if (sound != instance.sound)
            {
                const PlaybackState state = instance.state;
                Play(instance, now);
                instance.state = state;
            }
            UpdateLooping(instance, now);
            if (!instance.looping && now >= instance.endTime)
            {
                StopNow(instance);
            }
            else
            {
                if (instance.voice == 0 && output_->AcquireVoice(instance.voice))
                {
                    // A voice came free: the sound becomes audible where it has got to.
                    const double length = std::max(sounds_[instance.sound].seconds, 1e-6);
                    const double offset = std::fmod(now - instance.startTime, length);
                    PushPlacement(instance);
                    Refresh(instance, now, true);
                    output_->PlayVoice(instance.voice, sounds_[instance.sound].buffer, instance.looping,
                                       float(offset));
                }
                else
                {
                    Refresh(instance, now, false);
                }
                if (instance.state == PlaybackState::Stopping && instance.fade <= 0.0f)
                {
                    StopNow(instance);
                }
            }
        }
        if (instance.state == PlaybackState::Stopped && instance.released)
        {
            Destroy(index);  // swaps the last live instance into position i
            continue;
        }
        ++i;
    }
    output_->EndBatch();
    return Result::Ok;
}

int StudioSystem::InstanceCount() const
{
    std::lock_guard lock(mutex_);
    return int(liveInstances_.size());
}

int StudioSystem::AudibleInstanceCount() const
{
    std::lock_guard lock(mutex_);
    int count = 0;
    for (int index : liveInstances_)
    {
        count += instances_[index].voice != 0 ? 1 : 0;
    }
    return count;
}
}  // namespace Kiv::Platform::Audio
