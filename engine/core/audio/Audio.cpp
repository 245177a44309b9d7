/*
 * Plays banked sound events through the sound system, under one mutex that the public methods take
 * and the private helpers expect to be held. Init creates the system and LoadBank fills the bus
 * and event maps by path. RegisterEvent then ties a numeric id to an event path, and playing
 * follows id, path and event record to the system's description. Kept instances live in their
 * event's record under a number carried by the AudioHandle. Results of most system calls pass
 * through Keep, which remembers the latest.
 */
#include "engine/core/audio/Audio.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/audio/AudioHooks.h"

namespace Kiv
{
namespace
{
namespace Pa = Platform::Audio;

constexpr int kMaxChannels = 128;
// This and the next limit size the fixed arrays that LoadBank hands to the sound system for its
// lists.
constexpr int kMaxBusesPerBank = 64;
constexpr int kMaxEventsPerBank = 128;
constexpr const char* kStringsBank = "Audio/Desktop/Master.strings.bank";
constexpr const char* kMasterBank = "Audio/Desktop/Master.bank";

// The separator is added only once something has been joined, so "a" and "b" give "a, b" and an
// empty list gives empty text.
std::string JoinPaths(const std::vector<std::string>& paths)
{
    std::string joined;
    for (const std::string& path : paths)
    {
        joined += (joined.empty() ? "" : ", ") + path;
    }
    return joined;
}

Pa::Vector ToVector(const CommonUtilities::Vector3<float>& v)
{
    return {v.x, v.y, v.z};
}

// Position from row 3, forward from row 2 and up from row 1, the directions normalised (a zero row stays
// zero), no velocity.
Pa::Attributes3D AttributesOf(const CommonUtilities::Matrix4x4<float>& transform)
{
    Pa::Attributes3D attributes;
    attributes.position = ToVector(transform.GetPosition());
    attributes.velocity = {};
    attributes.forward = ToVector(transform.GetForward().GetNormalized());
    attributes.up = ToVector(transform.GetUp().GetNormalized());
    return attributes;
}
}  // namespace

// The destructor leaves this table alone: an id registered through one Audio still maps to its
// path in a later one, which looks that path up among its own events.
std::unordered_map<std::uint32_t, std::string> Audio::EventTable;

Audio::Audio() = default;

Audio::Audio(Platform::Audio::SystemSettings systemSettings) : settings(std::move(systemSettings)) {}

Audio::~Audio()
{
    std::lock_guard lock(mutex);
    // Banks are unloaded while the system still exists; the handles left in the maps mean nothing
    // after the reset and are dropped.
    if (system)
    {
        for (const auto& [path, bank] : banks)
        {
            system->UnloadBank(bank);
        }
    }
    system.reset();
    banks.clear();
    buses.clear();
    events.clear();
}

// Stores success as well as failure, so a later good call overwrites an earlier error. In a chain
// joined by && the first failure stops the chain, and its code is the one that remains.
bool Audio::Keep(Platform::Audio::Result result)
{
    lastResult = static_cast<std::int32_t>(result);
    return result == Platform::Audio::Result::Ok;
}

std::int32_t Audio::GetLastResult() const
{
    std::lock_guard lock(mutex);
    return lastResult;
}

void Audio::Init()
{
    std::lock_guard lock(mutex);
    // A repeated call must not replace the system, because the maps hold handles that came from
    // it.
    if (system)
    {
        return;
    }
    if (!Keep(Pa::StudioSystem::Create(Pa::kLayerVersion, system, settings)))
    {
        return;
    }
    if (!Keep(system->Initialize(kMaxChannels)))
    {
        return;
    }
    // Each bank on its own: one that cannot be read takes out only its own events.
    const bool stringsLoaded = LoadBank(kStringsBank, 0);
    const bool masterLoaded = LoadBank(kMasterBank, 0);
    // Both loads have already run at this point. Calling them inside one || expression would skip
    // the master bank whenever the strings bank had loaded.
    if (!stringsLoaded && !masterLoaded)
    {
        return;
    }
    if (!Keep(system->SetListenerCount(1)))
    {
        return;
    }
    // Distances in centimetres: 100 units a metre.
    Keep(system->Set3DSettings(1.0f, 100.0f, 1.0f));
    Keep(system->FlushSampleLoading());
}

// Resolves the path, reads the text, has the sound system parse it and then files its buses and
// events by path. It needs the system to exist and the caller to hold the lock. False can also
// come after the bank was stored, when listing its contents fails.
bool Audio::LoadBank(const std::string& path, int /*flags: none are defined*/)
{
    const std::filesystem::path resolved = AudioHooks::Current().resolveAssetPath(path);
    // Read as all content is: a bank the file system cannot follow to, or one that is not a regular file of
    // bounded size (a named pipe would hold start-up until something wrote to it), is named and taken as
    // missing, as is a missing one. The sound layer is handed the text, never the path to open again.
    std::string text;
    // Leaves lastResult unchanged, since the sound system was not called.
    if (ContentFile::Read(resolved, Pa::BankManifest::MaxFileBytes, text) != ContentFile::Outcome::Read)
    {
        return false;
    }
    const std::string key = resolved.string();
    Pa::BankHandle bank;
    Pa::BankLoadReport report;
    // Success takes both an Ok result and a valid handle; the report supplies the reason when
    // either is lacking.
    const bool loaded = Keep(system->LoadBankText(key, text, bank, &report)) && bank.IsValid();
    if (!loaded)
    {
        RefusedFiles::Report("Sound bank", resolved, report.error, "its events are left out");
        return false;
    }
    const std::filesystem::path folder = resolved.parent_path();
    // Sounds left out do not fail the bank. With events "a" and "b" lost and "c" partly silent,
    // the consequence reads "left out: a, b; silent where chosen in: c".
    for (const Pa::BankLoadReport::LeftOutSound& sound : report.leftOut)
    {
        std::string consequence = sound.events.empty() ? "" : "left out: " + JoinPaths(sound.events);
        if (!sound.silenced.empty())
        {
            consequence += (consequence.empty() ? "" : "; ") + std::string("silent where chosen in: ") +
                           JoinPaths(sound.silenced);
        }
        // The sound's path is joined to the bank's folder, and its dot segments are folded by text
        // alone, without asking the file system.
        RefusedFiles::Report("Sound file", (folder / sound.file).lexically_normal(), sound.reason,
                             consequence);
    }
    // Stored before the lists are read, so the destructor unloads the bank even if a later step
    // fails.
    banks[key] = bank;

    int count = 0;
    if (!Keep(system->GetBusCount(bank, count)))
    {
        return false;
    }
    if (count > 0)
    {
        Pa::BusHandle list[kMaxBusesPerBank];
        int written = 0;
        if (!Keep(system->GetBusList(bank, list, kMaxBusesPerBank, written)))
        {
            return false;
        }
        // Only the first written entries were filled in by the call.
        for (int i = 0; i < written; ++i)
        {
            std::string busPath;
            if (!Keep(system->GetBusPath(list[i], busPath)))
            {
                return false;
            }
            buses[busPath] = list[i];
        }
    }

    if (!Keep(system->GetEventCount(bank, count)))
    {
        return false;
    }
    if (count > 0)
    {
        Pa::EventDescriptionHandle list[kMaxEventsPerBank];
        int written = 0;
        if (!Keep(system->GetEventList(bank, list, kMaxEventsPerBank, written)))
        {
            return false;
        }
        for (int i = 0; i < written; ++i)
        {
            std::string eventPath;
            if (!Keep(system->GetEventPath(list[i], eventPath)))
            {
                return false;
            }
            // Only the path is set here; GetEventDescription fetches the description on first use.
            // A path already present gets a fresh record in place of its old one.
            EventRecord record;
            record.path = eventPath;
            events[eventPath] = std::move(record);
        }
    }
    return true;
}

// Finds only events listed by a loaded bank. The returned pointer stays good while other events
// are added, because unordered_map does not move its elements, but not once its own entry is gone.
Audio::EventRecord* Audio::GetEventDescription(const std::string& eventPath)
{
    auto it = events.find(eventPath);
    if (it == events.end())
    {
        return nullptr;
    }
    EventRecord& record = it->second;
    if (!record.loaded)
    {
        // A failed fetch leaves loaded false, so the next call tries again. As loaded is set only
        // after the system answered, a non-null record also proves that the system exists, and
        // callers rely on this.
        if (!system || !Keep(system->GetEvent(eventPath, record.description)))
        {
            return nullptr;
        }
        record.loaded = true;
    }
    return &record;
}

// Follows the handle's sound id to a path, the path to a record and the instance number to the
// system's handle. A miss at any step gives a default handle, which callers test with IsValid
// before using the system.
Platform::Audio::EventInstanceHandle Audio::GetEventInstance(const AudioHandle& handle)
{
    if (!handle.IsValid())
    {
        return {};
    }
    const auto id = EventTable.find(handle.soundId);
    if (id == EventTable.end())
    {
        return {};
    }
    EventRecord* record = GetEventDescription(id->second);
    if (record == nullptr)
    {
        return {};
    }
    const auto instance = record->instances.find(handle.instanceNumber);
    return instance == record->instances.end() ? Pa::EventInstanceHandle{} : instance->second;
}

bool Audio::Set3DAttributes(Platform::Audio::EventInstanceHandle instance,
                            const CommonUtilities::Matrix4x4<float>& transform)
{
    return Keep(system->SetInstance3DAttributes(instance, AttributesOf(transform)));
}

bool Audio::RegisterEvent(const std::string& eventPath, std::uint32_t soundId)
{
    std::lock_guard lock(mutex);
    if (GetEventDescription(eventPath) == nullptr)
    {
        return false;
    }
    // The first path registered for an id stays: registering id 7 again with another path returns
    // false and changes nothing. The event is looked up beforehand, so an unknown path never
    // enters the table.
    return EventTable.try_emplace(soundId, eventPath).second;
}

bool Audio::PlayOneShot(std::uint32_t soundId, const CommonUtilities::Matrix4x4<float>* transform)
{
    std::lock_guard lock(mutex);
    const auto id = EventTable.find(soundId);
    if (id == EventTable.end())
    {
        return false;
    }
    EventRecord* record = GetEventDescription(id->second);
    if (record == nullptr)
    {
        return false;
    }
    Pa::EventInstanceHandle instance;
    // The steps must run in this order, and each runs only if the one before succeeded. No handle
    // is kept, so nothing can stop or change this sound later.
    if (!Keep(system->CreateInstance(record->description, instance)) ||
        !Keep(system->StartInstance(instance)) || !Keep(system->ReleaseInstance(instance)))
    {
        return false;
    }
    // Placed after the release: the instance lives on until its sound ends.
    return transform == nullptr || Set3DAttributes(instance, *transform);
}

AudioHandle Audio::CreateInstance(std::uint32_t soundId)
{
    std::lock_guard lock(mutex);
    const auto id = EventTable.find(soundId);
    if (id == EventTable.end())
    {
        return AudioHandle::Invalid();
    }
    EventRecord* record = GetEventDescription(id->second);
    if (record == nullptr)
    {
        return AudioHandle::Invalid();
    }
    Pa::EventInstanceHandle instance;
    if (!Keep(system->CreateInstance(record->description, instance)))
    {
        return AudioHandle::Invalid();
    }
    // Numbers count up within one event and are not reused after a release: with 0 and 1 handed
    // out and 0 released, the next is 2. An old handle therefore does not find a newer instance,
    // short of the 32-bit counter wrapping.
    const AudioHandle handle{soundId, record->nextInstanceNumber++};
    record->instances[handle.instanceNumber] = instance;
    return handle;
}

bool Audio::StartInstance(const AudioHandle& handle, Actor* actor)
{
    std::lock_guard lock(mutex);
    const Pa::EventInstanceHandle instance = GetEventInstance(handle);
    if (!instance.IsValid() || !Keep(system->StartInstance(instance)))
    {
        return false;
    }
    if (actor == nullptr)
    {
        return true;
    }
    CommonUtilities::Matrix4x4<float> transform;
    // The instance is already started here, so false from this point on means that it was not
    // placed, not that it is silent.
    if (!AudioHooks::Current().actorTransform(*actor, transform))
    {
        return false;
    }
    return Set3DAttributes(instance, transform);
}

bool Audio::StopInstance(const AudioHandle& handle, int stopMode)
{
    std::lock_guard lock(mutex);
    const Pa::EventInstanceHandle instance = GetEventInstance(handle);
    // The number is cast straight to the layer's enum, so the values that callers pass must stay
    // equal to the enum's.
    return instance.IsValid() && Keep(system->StopInstance(instance, static_cast<Pa::StopMode>(stopMode)));
}

bool Audio::ReleaseInstance(const AudioHandle& handle)
{
    std::lock_guard lock(mutex);
    const Pa::EventInstanceHandle instance = GetEventInstance(handle);
    if (!instance.IsValid())
    {
        return false;
    }
    // GetEventInstance found the record and the number.
    events.at(EventTable.at(handle.soundId)).instances.erase(handle.instanceNumber);
    // The entry is gone before the result is known, so the handle stops working even if the
    // release fails; the call uses the local copy.
    return Keep(system->ReleaseInstance(instance));
}

bool Audio::SetParameter(const AudioHandle& handle, const std::string& name, float value)
{
    std::lock_guard lock(mutex);
    const Pa::EventInstanceHandle instance = GetEventInstance(handle);
    return instance.IsValid() && Keep(system->SetInstanceParameter(instance, name, value, false));
}

bool Audio::SetGlobalParameter(const std::string& name, float value)
{
    std::lock_guard lock(mutex);
    // No handle or map look-up comes first here, so the system has to be tested directly.
    return system && Keep(system->SetGlobalParameter(name, value, false));
}

bool Audio::SetBusVolume(const std::string& busPath, float volume)
{
    std::lock_guard lock(mutex);
    const auto bus = buses.find(busPath);
    if (bus == buses.end())
    {
        return false;
    }
    // A bus gets into the map only through LoadBank, so finding one means the system exists.
    return Keep(system->SetBusVolume(bus->second, volume));
}

void Audio::SetListener(Actor* actor)
{
    std::lock_guard lock(mutex);
    // The pointer is not owned and UpdateListener dereferences it on each call, so the actor must
    // be replaced, or set to null, before it is destroyed.
    listener = actor;
}

void Audio::UpdateListener()
{
    std::lock_guard lock(mutex);
    if (listener == nullptr || !system)
    {
        return;
    }
    const AudioHooks& hooks = AudioHooks::Current();
    CommonUtilities::Matrix4x4<float> transform;
    // Without a transform nothing is sent, and this call leaves the listener's attributes as they
    // were.
    if (!hooks.actorTransform(*listener, transform))
    {
        return;
    }
    Pa::Attributes3D attributes = AttributesOf(transform);
    CommonUtilities::Vector3<float> velocity;
    // When the hook gives no velocity, the zero from AttributesOf stands.
    if (hooks.controllerVelocity(*listener, velocity))
    {
        attributes.velocity = ToVector(velocity);
    }
    system->SetListenerAttributes(0, attributes);  // the listener's result is not kept
}

void Audio::Update()
{
    std::lock_guard lock(mutex);
    if (system)
    {
        // Overwrites lastResult on each call, so an error code has to be read before the next
        // update.
        Keep(system->Update());
    }
}
}  // namespace Kiv
