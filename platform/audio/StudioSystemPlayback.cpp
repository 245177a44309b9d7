/*
 * Creates event instances, plays them and advances them once per Update, under one mutex held by
 * each public call. Instances live in reusable slots of instances_, reached through handles that
 * carry a slot index and a generation, while liveInstances_ lists the slots in use. Starting an
 * instance picks its sound, sets its timing and tries to get an output voice; without one it runs
 * on silently by the clock. Update moves parameters towards their targets, then bus gains, and
 * only then the instances, because their gain, sound choice and looping are worked out from both.
 * The private helpers take no lock and expect the caller to hold it.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/Attenuation.h"
#include "platform/audio/HandleChecks.h"
#include "platform/audio/StudioSystem.h"

// Instances, parameters and the per-frame update of StudioSystem.
namespace Kiv::Platform::Audio
{
namespace
{
// Changes smaller than this are not sent to the output again.
constexpr float kChangeThreshold = 1e-4f;
}  // namespace

using Detail::MakeHandle;
using Detail::ValidFloat;
using Detail::ValidVector;

// ---------------------------------------------------------------------------------------------------------
// Instances

StudioSystem::Instance* StudioSystem::Resolve(EventInstanceHandle handle)
{
    // The index check must come before the slot is read. A slot is reused after its instance is
    // freed, so the generation is compared too: an old handle to slot 3 fails once slot 3 holds a
    // newer instance. The returned pointer goes stale when instances_ grows, so it must not be
    // kept beyond the lock.
    if (!handle.IsValid() || handle.index >= instances_.size())
    {
        return nullptr;
    }
    Instance& instance = instances_[handle.index];
    return instance.alive && instance.generation == handle.generation ? &instance : nullptr;
}

const StudioSystem::Instance* StudioSystem::Resolve(EventInstanceHandle handle) const
{
    // The cast is sound because the other overload changes nothing; it only lends its lookup to
    // the const getters.
    return const_cast<StudioSystem*>(this)->Resolve(handle);
}

Result StudioSystem::CreateInstance(EventDescriptionHandle eventHandle, EventInstanceHandle& handle)
{
    std::lock_guard lock(mutex_);
    // Cleared first, so the caller holds a default handle rather than an old one when the event
    // does not resolve.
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
    // The slot's last generation plus one, skipping 0 when the counter wraps: 0 gives 1, and
    // 4294967295 also gives 1. It has to be read before the next line resets the whole slot, or
    // old handles could match again.
    const std::uint32_t generation = instance.generation + 1 == 0 ? 1 : instance.generation + 1;
    instance = Instance{};
    instance.generation = generation;
    instance.alive = true;
    instance.event = int(eventHandle.index);
    // Target and current start equal, so nothing seeks until a parameter is set. Both arrays hold
    // kMaxEventParameters values, and an event must not declare more than that.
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
    // Reads the current value, not the target, so effects follow a parameter while it is still
    // seeking. The effect's index points into globals_ or into the instance's own values,
    // depending on its global flag.
    return effect.global ? globals_[effect.parameter].current : instance.current[effect.parameter];
}

int StudioSystem::SelectedSound(const Event& event, const Instance& instance) const
{
    // With no Select effect the first sound plays; with several, the last one decides. The value
    // is rounded and then clamped to the list: with three sounds, 1.6 gives index 2 and 7 also
    // gives 2. The event needs at least one sound, since the clamp's upper bound is the count
    // minus one.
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

double StudioSystem::SoundSeconds(int sound) const
{
    return sound == NoSound ? 0.0 : sounds_[sound].seconds;
}

bool StudioSystem::Sustained(const Event& event, const Instance& instance) const
{
    // An event that does not loop is never sustained. One that loops keeps looping only while
    // every Sustain effect reads 0.5 or more, so a single parameter below that lets the loop go.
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

// Starts the selected sound from its beginning, whether the instance was stopped, playing or
// fading. A voice already held is reused rather than released and acquired again. Timing is set
// even when no voice can be had, so a silent one-shot still ends when it should.
void StudioSystem::Play(Instance& instance, double now)
{
    const Event& event = events_[instance.event];
    instance.sound = SelectedSound(event, instance);
    instance.looping = Sustained(event, instance);
    instance.startTime = now;
    instance.endTime = now + SoundSeconds(instance.sound);
    instance.fade = 1.0f;
    instance.state = PlaybackState::Playing;
    if (instance.sound == NoSound)
    {
        // Silence: a loop stays silent until another sound is chosen, a one-shot ends at once.
        if (instance.voice != 0)
        {
            output_->ReleaseVoice(instance.voice);
            instance.voice = 0;
        }
        Refresh(instance, now, false);
        return;
    }
    if (instance.voice == 0 && !output_->AcquireVoice(instance.voice))
    {
        instance.voice = 0;  // plays silently until a voice frees up
    }
    if (instance.voice != 0)
    {
        // Placement, gain and low-pass are set before the sound starts, so its first moment is
        // already heard with the right values. The refresh is forced because a newly acquired
        // voice has not been given the values the instance remembers.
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
    // The end time is worked out only when looping changes. Doing it on every call would push the
    // end to the next pass each time one finished, and a sound that is not looping might never
    // stop.
    if (looping == instance.looping)
    {
        return;
    }
    instance.looping = looping;
    // The end is placed at the close of the current pass. With a 2 second sound started at 10 and
    // let go at 13.5, 3.5 / 2 rounds up to 2 passes, so it ends at 14. At least one pass is
    // counted, for a change at the very start. The tiny minimum length avoids dividing by zero for
    // silence or an empty sound.
    const double length = std::max(SoundSeconds(instance.sound), 1e-6);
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
    // Only playback state is reset; parameters, attributes and the release flag stay, so the
    // instance can be started again with the same settings.
    instance.state = PlaybackState::Stopped;
    instance.fade = 1.0f;
}

// Works out the instance's gain and low-pass from its event, bus, fade, parameters and distance, and
// hands them to its voice when they changed.
void StudioSystem::Refresh(Instance& instance, double now, bool force)
{
    const Event& event = events_[instance.event];
    // The fade is derived from the time since fadeStart instead of being reduced step by step, so
    // it does not depend on how often this runs. With a fadeOut of 2 seconds, 0.5 seconds in gives
    // 0.75, and from 2 seconds on it stays at 0.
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
            // The effect's amount is the high-frequency gain at full strength, and the parameter
            // blends towards it from 1. An amount of 0.25 at value 0.5 gives 1 - 0.75 * 0.5 =
            // 0.625. Several low-pass effects do not multiply; the lowest result wins.
            gainHF = std::min(gainHF, 1.0f + (effect.amount - 1.0f) * amount);
        }
    }
    if (event.positional)
    {
        // Event distances are in metres and positions in world units, so both limits are scaled:
        // with a distance factor of 100, a minimum of 1 becomes 100 units.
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

// A release flag set earlier is kept, so a released instance restarted before an update frees it
// plays on and is freed once it stops.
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
    // Without a fade time there is nothing to fade, so both modes stop at once. An immediate stop
    // also cuts short a fade that is under way, whereas a second fading stop changes nothing,
    // because resetting fadeStart would make the sound jump back to full volume.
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
    // The handle keeps resolving until then, so the caller can still stop or steer a playing
    // instance. A released loop needs a stop or a let-go Sustain effect to end.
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
    // All four vectors are checked before anything is stored, so a rejected call leaves the old
    // attributes whole.
    if (!ValidVector(attributes.position) || !ValidVector(attributes.velocity) ||
        !ValidVector(attributes.forward) || !ValidVector(attributes.up))
    {
        return Result::InvalidParameter;
    }
    instance->attributes = attributes;
    // For a stopped instance storing is enough, because Play pushes the placement when it starts.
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
        // A handle that no longer resolves reports Stopped as well as the error, so a freed
        // instance reads as finished.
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
                // Looping is checked now rather than at the next update so that the end is
                // measured from this moment. For a 2 second sound started at 0 and let go at 3.9,
                // the end is 4; first noticed at 4.1, it would be 6.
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
            // This is the value reached so far, which differs from the last one set while the
            // parameter is seeking.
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
    // Stopping leaves the last computed gain in the instance, so a stopped one is reported as 0
    // here instead.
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
        // Instances are not touched here. Those that use the parameter read it when they are next
        // refreshed, and Update checks their sound choice and looping.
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
// Update

void StudioSystem::Destroy(int index)
{
    Instance& instance = instances_[index];
    if (instance.voice != 0)
    {
        output_->ReleaseVoice(instance.voice);
    }
    // From here handles to the slot stop resolving, while its generation stays for CreateInstance
    // to raise on reuse. The order of liveInstances_ does not matter, so the last entry fills the
    // gap instead of shifting the rest.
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
    // A clock that steps back counts as no time passed, so parameters never seek away from their
    // targets.
    const float elapsed = float(std::max(0.0, now - lastUpdate_));
    lastUpdate_ = now;

    // Moves a value by speed times elapsed seconds without overshooting: from 0 towards 1 at speed
    // 2, 0.1 seconds gives 0.2. At speed 0 it stays put, which is why the setters copy the target
    // straight across for such parameters.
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
        // Stopped instances seek too, so a later start uses the value reached by then.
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
                // Play sets the state to Playing. Putting the old one back lets an instance that
                // was fading out continue from its original fadeStart, with the new sound, instead
                // of returning to full volume.
                const PlaybackState state = instance.state;
                Play(instance, now);
                instance.state = state;
            }
            UpdateLooping(instance, now);
            // Checked after UpdateLooping, which may just have set the end time. While an instance
            // loops, endTime is not consulted.
            if (!instance.looping && now >= instance.endTime)
            {
                StopNow(instance);
            }
            else
            {
                if (instance.voice == 0 && instance.sound != NoSound && output_->AcquireVoice(instance.voice))
                {
                    // A voice came free: the sound becomes audible where it has got to.
                    const double length = std::max(SoundSeconds(instance.sound), 1e-6);
                    // The position within the current pass: a 2 second sound started at 10 and
                    // given a voice at 15 resumes 1 second in. The voice thus joins in step with
                    // the timing the instance kept while silent.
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
                // The fade was brought up to date by the refresh just above, so the voice is given
                // up in the same update that reaches zero.
                if (instance.state == PlaybackState::Stopping && instance.fade <= 0.0f)
                {
                    StopNow(instance);
                }
            }
        }
        // This also catches instances stopped earlier in this pass, so a released sound is freed
        // in the update that ends it.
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
        // Counts voices held, not loudness: an instance whose gain is 0 still counts while it has
        // a voice.
        count += instances_[index].voice != 0 ? 1 : 0;
    }
    return count;
}
}  // namespace Kiv::Platform::Audio
