/*
 * Holds the tables of banks, events, sounds, buses and global parameters, and passes listener and
 * Doppler settings to the output. Initialize must succeed before banks load; a load parses the
 * manifest, checks it, decodes the sounds and then enters the result in the tables, which refer to
 * each other by index. Handles carry an index and a generation, so one kept after an unload stops
 * resolving. The calls made on an existing system take mutex_, while helpers such as Resolve,
 * AddBus and LoadBankLocked rely on their caller holding it.
 */
#include "platform/audio/StudioSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/audio/HandleChecks.h"
#include "platform/audio/OpenALBackend.h"
#include "platform/audio/SampleData.h"
#include "platform/os/RegularFile.h"

// Creation, banks, buses and the listener; instances and the update are in StudioSystemPlayback.cpp.
namespace Kiv::Platform::Audio
{
namespace
{
// Metres per second. Multiplied by distanceFactor_ it becomes world units per second: a factor of
// 100 gives 34330.
constexpr float kSpeedOfSoundMetres = 343.3f;

// The parent of "bus:/A/B" is "bus:/A"; the parent of "bus:/A" is the master bus "bus:/".
std::string ParentPath(const std::string& path)
{
    // Index 4 is the slash of "bus:/" itself. In "bus:/Music/Drums" the last slash is at 10, so
    // the first ten characters, "bus:/Music", are the parent.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash < 4)
    {
        // Text without the usual prefix also falls back to the master bus, so the recursion in
        // AddBus ends for such a path too.
        return "bus:/";
    }
    return slash == 4 ? "bus:/" : path.substr(0, slash);
}
}  // namespace

using Detail::MakeHandle;
using Detail::ValidFloat;
using Detail::ValidVector;
// Any system that out already holds is destroyed first, even when the version is then refused. The
// new system has no output until Initialize.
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
        // Without a clock in the settings, time is counted in seconds from construction.
        // steady_clock does not jump when the system time is changed.
        const auto origin = std::chrono::steady_clock::now();
        settings_.clock = [origin]
        { return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count(); };
    }
    // The master bus takes index 0 before anything else is added. AddBus relies on it, since that
    // is where its walk up the parents stops.
    buses_.push_back(Bus{"bus:/"});
    busByPath_.emplace("bus:/", 0);
}

// Voices are released before buffers, because a buffer still attached to a voice cannot be
// deleted, and the output closes last. Without a successful Initialize there is no output and
// nothing to give back.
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
    // Kept in a local until it has opened, so a failure leaves the system uninitialized and
    // Initialize can be tried again.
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
    // A new output knows nothing of the current settings, so Doppler and listener are sent once
    // here; later changes go out from their setters.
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

// Returns the index in globals_, or -1 when no loaded bank has declared the name.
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

// Returns the index of the bus, adding it and any missing ancestors. On a new system
// "bus:/Music/Drums" adds "bus:/Music" as 1 and itself as 2, and returns 2.
int StudioSystem::AddBus(const std::string& path)
{
    const int existing = FindBus(path);
    if (existing >= 0)
    {
        return existing;
    }
    // The parent is added first, so its index is known here and is lower than that of its child.
    const int parent = AddBus(ParentPath(path));
    buses_.push_back(Bus{path, parent});
    const int index = int(buses_.size() - 1);
    busByPath_.emplace(path, index);
    return index;
}

Result StudioSystem::LoadBankFile(const std::string& path, BankHandle& bank, BankLoadReport* report)
{
    std::lock_guard lock(mutex_);
    // Takes the report when the caller passes none, so LoadBankLocked can write to it without a
    // test.
    BankLoadReport local;
    BankLoadReport& out = report != nullptr ? *report : local;
    out = BankLoadReport{};
    return LoadBankLocked(path, nullptr, bank, out);
}

// The path is not read here, but it still identifies the bank and gives the folder in which its
// sounds are looked up.
Result StudioSystem::LoadBankText(const std::string& path, std::string_view text, BankHandle& bank,
                                  BankLoadReport* report)
{
    std::lock_guard lock(mutex_);
    BankLoadReport local;
    BankLoadReport& out = report != nullptr ? *report : local;
    out = BankLoadReport{};
    return LoadBankLocked(path, &text, bank, out);
}

// Returns the first problem found, or an empty string. It changes nothing, so LoadBankLocked can
// refuse a bank without undoing anything.
std::string StudioSystem::CheckReferences(const BankManifest& manifest) const
{
    for (const EventDefinition& event : manifest.events)
    {
        if (eventByPath_.count(event.path) != 0)
        {
            return "the event \"" + event.path + "\" is already loaded";
        }
        // The bus may come from an earlier bank or from this manifest. A parent merely implied by
        // a longer path in the manifest does not count unless it already exists.
        const bool busDeclared =
            FindBus(event.bus) >= 0 ||
            std::find(manifest.buses.begin(), manifest.buses.end(), event.bus) != manifest.buses.end();
        if (!busDeclared)
        {
            return "the event \"" + event.path + "\" plays on the undeclared bus \"" + event.bus + "\"";
        }
        if (event.parameters.size() > std::size_t(kMaxEventParameters))
        {
            return "the event \"" + event.path + "\" has more than " + std::to_string(kMaxEventParameters) +
                   " parameters";
        }
        for (const EffectDefinition& effect : event.effects)
        {
            // An effect may follow a parameter of its own event or a global one, and the global
            // may be declared by this same manifest, which has not been entered yet.
            const bool local = std::any_of(event.parameters.begin(), event.parameters.end(),
                                           [&](const auto& p) { return p.name == effect.parameter; });
            const bool global = FindGlobalParameter(effect.parameter) >= 0 ||
                                std::any_of(manifest.parameters.begin(), manifest.parameters.end(),
                                            [&](const auto& p) { return p.name == effect.parameter; });
            if (!local && !global)
            {
                return "an effect of the event \"" + event.path + "\" follows the undeclared parameter \"" +
                       effect.parameter + "\"";
            }
        }
    }
    return {};
}

// Needs mutex_ held and an empty report. The handle is cleared at the start and set only at the
// end, so it is not valid after a refusal.
Result StudioSystem::LoadBankLocked(const std::string& path, const std::string_view* text, BankHandle& bank,
                                    BankLoadReport& report)
{
    bank = {};
    const auto refuse = [&report](Result result, std::string reason)
    {
        // An empty reason stands for the general text of the result code.
        report.error = reason.empty() ? ResultText(result) : std::move(reason);
        return result;
    };
    if (!initialized_)
    {
        return refuse(Result::NotInitialized, {});
    }
    for (const Bank& loaded : banks_)
    {
        // Paths are compared as text, so two spellings of one file count as two banks.
        if (loaded.alive && loaded.path == path)
        {
            return refuse(Result::BankAlreadyLoaded, {});
        }
    }
    std::string read;
    if (text == nullptr)
    {
        // Only a regular file of bounded size is read: a folder or a device is named as what it is, and a
        // named pipe is not waited on.
        Kiv::Platform::RegularFile file;
        std::string why;
        if (!file.Open(path, BankManifest::MaxFileBytes, why))
        {
            return file.Missing() ? refuse(Result::FileNotFound, {}) : refuse(Result::FileUnreadable, why);
        }
        if (!file.ReadAll(read, why))
        {
            return refuse(Result::FileUnreadable, why);
        }
    }
    BankManifest manifest;
    std::string error;
    const Result parsed =
        BankManifest::Parse(text != nullptr ? *text : std::string_view(read), manifest, &error);
    if (parsed != Result::Ok)
    {
        return refuse(parsed, std::move(error));
    }

    // Check every reference before anything changes, so a bad bank leaves the system as it was.
    if (std::string problem = CheckReferences(manifest); !problem.empty())
    {
        return refuse(Result::BankMalformed, std::move(problem));
    }

    // Decode every sound the bank names, once per file, relative to the bank's folder. A file that cannot
    // be used is remembered with its reason, and the events that need it are left out below.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Maps a usable file to its index in sounds_; the next map leads from a refused file to its
    // entry in report.leftOut.
    std::unordered_map<std::string, int> soundByFile;
    std::unordered_map<std::string, std::size_t> leftOutByFile;
    std::vector<int> newSounds;
    for (const EventDefinition& event : manifest.events)
    {
        for (const std::string& file : event.sounds)
        {
            if (soundByFile.count(file) != 0)
            {
                continue;
            }
            std::string reason;
            SampleData data;
            Result decoded = SampleData::Decode(folder / file, data, &reason);
            std::uint32_t buffer = 0;
            if (decoded == Result::Ok && event.positional && data.channels != 1)
            {
                // Only one-channel sounds can be placed in the world.
                decoded = Result::SoundDecode;
                reason = "it has " + std::to_string(data.channels) +
                         " channels, and a sound placed in the world must have one";
            }
            if (decoded == Result::Ok)
            {
                // A buffer that cannot be made counts against this one file, and the rest of the
                // bank still loads.
                decoded = output_->CreateBuffer(data, buffer);
                if (decoded != Result::Ok)
                {
                    reason = ResultText(decoded);
                }
            }
            if (decoded != Result::Ok)
            {
                if (leftOutByFile.count(file) == 0)
                {
                    // The entry's index is the list's size before the push, and a file refused
                    // again keeps its first reason.
                    leftOutByFile.emplace(file, report.leftOut.size());
                    report.leftOut.push_back({file, decoded, std::move(reason), {}});
                }
                continue;
            }
            // Slots freed by UnloadBank are used again before the list grows. Entries are not
            // moved, because events and banks refer to them by index.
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
            // The samples are dropped after the upload, so the length is kept here: 96000 stereo
            // samples at 48000 Hz are 48000 frames, or 1 second.
            sounds_[index] = Sound{buffer, data.Seconds()};
            newSounds.push_back(index);
            soundByFile.emplace(file, index);
        }
    }
    // An event plays only with every sound it names, except one that chooses one of its sounds by a
    // parameter: it needs one of them, and is silent where it chooses one that could not be used.
    const auto note = [&](std::vector<std::string> BankLoadReport::LeftOutSound::*list,
                          const std::string& file, const std::string& path)
    {
        // The member pointer picks which of the entry's two lists receives the path. An event that
        // names the same file twice is listed once.
        std::vector<std::string>& events = report.leftOut[leftOutByFile.at(file)].*list;
        if (std::find(events.begin(), events.end(), path) == events.end())
        {
            events.push_back(path);
        }
    };
    const auto usable = [&](const EventDefinition& event)
    {
        // Take an event with a.wav usable and b.wav refused. With a Select effect it is kept, and
        // b.wav lists it under silenced; without one it is dropped, and b.wav lists it under
        // events.
        const bool selects =
            std::any_of(event.effects.begin(), event.effects.end(),
                        [](const EffectDefinition& effect) { return effect.kind == EffectKind::Select; });
        const bool any = std::any_of(event.sounds.begin(), event.sounds.end(),
                                     [&](const std::string& file) { return soundByFile.count(file) != 0; });
        const bool kept =
            selects ? any
                    : std::all_of(event.sounds.begin(), event.sounds.end(),
                                  [&](const std::string& file) { return soundByFile.count(file) != 0; });
        for (const std::string& file : event.sounds)
        {
            if (leftOutByFile.count(file) != 0)
            {
                note(kept ? &BankLoadReport::LeftOutSound::silenced : &BankLoadReport::LeftOutSound::events,
                     file, event.path);
            }
        }
        return kept;
    };
    // Points into manifest.events, which must not change until the commit is done.
    std::vector<const EventDefinition*> kept;
    for (const EventDefinition& event : manifest.events)
    {
        // Besides deciding, this call writes to the report, so it is made once for each event.
        if (usable(event))
        {
            kept.push_back(&event);
        }
    }

    // Commit.
    std::size_t slot = 0;
    // Takes the first slot of an unloaded bank, or adds one at the end.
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
    // Makes handles to the slot's former bank fail: one with generation 1 no longer matches once
    // the slot is at 2.
    target.generation += 1;
    target.buses.clear();
    target.events.clear();
    // The bank owns these sounds, including those loaded for an event that was then left out, and
    // UnloadBank frees them through this list.
    target.sounds = newSounds;
    for (const std::string& busPath : manifest.buses)
    {
        // Buses go in before events, because each event below looks up its bus index. The list
        // holds the declared buses, not the ancestors AddBus may add.
        target.buses.push_back(AddBus(busPath));
    }
    for (const ParameterDefinition& parameter : manifest.parameters)
    {
        // The first declaration of a global parameter wins; a later bank using the same name
        // shares its value and definition.
        if (FindGlobalParameter(parameter.name) < 0)
        {
            globals_.push_back(Parameter{parameter, parameter.defaultValue, parameter.defaultValue});
        }
    }
    for (const EventDefinition* keptDefinition : kept)
    {
        const EventDefinition& definition = *keptDefinition;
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
        // Saved first, since assigning a blank Event would reset the count and let old handles
        // match again.
        const std::uint32_t generation = event.generation + 1;
        event = Event{};
        event.generation = generation;
        event.alive = true;
        event.path = definition.path;
        event.bank = int(slot);
        for (const std::string& file : definition.sounds)
        {
            const auto sound = soundByFile.find(file);
            // A refused file keeps its place as NoSound, so a, b, c with b refused becomes a,
            // NoSound, c, and c is still the third choice.
            event.sounds.push_back(sound != soundByFile.end() ? sound->second : NoSound);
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
            // The event's own parameter is preferred to a global one of the same name. The index
            // stored below counts in event.parameters or in globals_, and the flag beside it tells
            // which.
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

// Instances go first, while their events can still be looked up and before the buffers they may be
// playing are destroyed.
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
        // Walking from the back keeps the positions still to visit valid if Destroy takes the
        // entry out of liveInstances_.
        const int index = liveInstances_[i - 1];
        if (events_[instances_[index].event].bank == int(handle.index))
        {
            Destroy(index);
        }
    }
    for (int index : bank.events)
    {
        eventByPath_.erase(events_[index].path);
        // The generation is left alone here; old handles fail on this flag now, and on the raised
        // generation once the slot is used again.
        events_[index].alive = false;
    }
    for (int index : bank.sounds)
    {
        output_->DestroyBuffer(sounds_[index].buffer);
        // Sets the buffer to zero along with the rest, so the destructor does not destroy it a
        // second time.
        sounds_[index] = Sound{};
        freeSounds_.push_back(index);
    }
    bank.alive = false;
    bank.events.clear();
    bank.sounds.clear();
    // Only the bank's list is emptied. The buses stay in buses_ with their volumes, and handles to
    // them still work.
    bank.buses.clear();
    return Result::Ok;
}

// Gives null for an index out of range, an unloaded bank or an outdated generation. The pointer
// leads into banks_, which can grow, so use it only under the same lock.
const StudioSystem::Bank* StudioSystem::Resolve(BankHandle handle) const
{
    if (!handle.IsValid() || handle.index >= banks_.size())
    {
        return nullptr;
    }
    const Bank& bank = banks_[handle.index];
    return bank.alive && bank.generation == handle.generation ? &bank : nullptr;
}

// An invalid handle also sets count to 0.
Result StudioSystem::GetBusCount(BankHandle handle, int& count) const
{
    std::lock_guard lock(mutex_);
    const Bank* bank = Resolve(handle);
    count = bank ? int(bank->buses.size()) : 0;
    return bank ? Result::Ok : Result::InvalidHandle;
}

// Fills at most capacity entries and still returns Ok when there are more: five buses with room
// for three give written = 3. GetBusCount tells the full number.
Result StudioSystem::GetBusList(BankHandle handle, BusHandle* buses, int capacity, int& written) const
{
    std::lock_guard lock(mutex_);
    written = 0;
    const Bank* bank = Resolve(handle);
    if (bank == nullptr)
    {
        return Result::InvalidHandle;
    }
    // A null array is accepted with a capacity of 0, which writes nothing.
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

// Follows the rules of GetBusList. Events left out during loading are not in the list.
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
    // Buses have no alive flag, unlike banks and events, so index and generation decide alone.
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
    // Loading a bank decodes and uploads its sounds before it returns, so there is nothing to wait
    // for.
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
    // The generation alone is not enough: it still matches after an unload, until the slot is used
    // again.
    return event.alive && event.generation == handle.generation ? &event : nullptr;
}

// Matches the whole path exactly, and clears the handle before anything can fail.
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
    // Finds the master bus and ancestors added by AddBus as well as declared buses.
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
    // NaN needs its own test, because comparing it with zero is false. There is no upper limit, so
    // 2.0 is accepted.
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
// Listener and settings

Result StudioSystem::SetListenerCount(int count)
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    // There is exactly one listener, so the call merely confirms a count of 1.
    return count == 1 ? Result::Ok : Result::InvalidParameter;
}

Result StudioSystem::SetListenerAttributes(int index, const Attributes3D& attributes)
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
    {
        return Result::NotInitialized;
    }
    // The vectors must be finite, but neither their length nor the angle between forward and up is
    // checked.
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
    // The distance factor must be above zero, or the speed of sound computed below would not be.
    // Everything is checked before anything is stored, so a refusal keeps the old settings.
    if (!ValidFloat(dopplerScale) || !ValidFloat(distanceFactor) || !ValidFloat(rollOffScale) ||
        dopplerScale < 0.0f || distanceFactor <= 0.0f || rollOffScale < 0.0f)
    {
        return Result::InvalidParameter;
    }
    dopplerScale_ = dopplerScale;
    distanceFactor_ = distanceFactor;
    rollOffScale_ = rollOffScale;
    // The output gets only the Doppler scale and the speed of sound; the roll-off scale stays in
    // the system.
    output_->SetDoppler(dopplerScale_, kSpeedOfSoundMetres * distanceFactor_);
    return Result::Ok;
}

}  // namespace Kiv::Platform::Audio
