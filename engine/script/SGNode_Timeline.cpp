/*
 * Enter takes both the exec inputs and the resumptions: the inputs set time, direction and play
 * state and start the worker, while a resumption during play goes to Tick, which moves the time
 * and picks the exit. The worker thread just waits and asks the link to resume the graph; it
 * leaves time, direction and curve alone. The step, handle and playing flag are atomic because
 * both threads use them. Loading saved data that was playing starts the worker too.
 */
#include "engine/script/SGNode_Timeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/script/LatentClock.h"
#include "engine/script/LatentResumeLink.h"
#include "engine/script/LatentWorkerToken.h"
#include "engine/script/ScriptGraph.h"

namespace
{
// Copies the value's bytes as they lie in memory, so T must be trivially copyable and its size is
// part of the stored format.
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, const T& value)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

template <typename T>
bool Take(std::span<const std::uint8_t> bytes, std::size_t& offset, T& value)
{
    if (bytes.size() < offset + sizeof(T))
    {
        return false;
    }
    // Copied rather than cast, because the offset need not be aligned for T: the direction is
    // stored right after a single byte.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    offset += sizeof(T);
    return true;
}

void AddDefaultKeys(CommonUtilities::Curve<float>& curve)
{
    curve.AddKey(0.0f, 0.0f);
    curve.AddKey(1.0f, 1.0f);
}

// A worker that has no step yet still pauses, so it never spins.
constexpr float minimumStep = 0.001f;
}  // namespace

SGNode_Timeline::SGNode_Timeline()
{
    AddFlags(NodeFlags::Latent);
    for (const char* name : {"Play", "Play from Start", "Stop", "Reverse", "Reverse from End"})
    {
        AddExecPin(name, PinDirection::Input);
    }
    AddExecPin("Update", PinDirection::Output);
    AddExecPin("Finished", PinDirection::Output);
    AddDataPin<float>("Alpha", PinDirection::Output);
    AddDataPin<float>("New Time", PinDirection::Input);
    AddDefaultKeys(curve);
}

SGNode_Timeline::~SGNode_Timeline()
{
    if (GetGraph() != nullptr && handle.load() != 0)
    {
        GetGraph()->ReleaseLatentHandle(handle.load());
    }
    if (link != nullptr)
    {
        // The worker loops while the link is attached, so detaching must come before the join,
        // which could otherwise wait forever.
        link->Detach();
    }
    if (worker.joinable())
    {
        // The worker uses this object's members, and destroying a std::thread that is still
        // joinable terminates the program.
        worker.join();
    }
}

void SGNode_Timeline::Enter(NodeResult& result, std::int32_t entryPinId, bool resumed)
{
    SetErrorMessage("");
    // Kept for the worker, which resumes the graph with the handle of the latest entry; 0 means
    // there is nothing to resume.
    handle = GetLatentHandle();
    const Kiv::Timer* timer = Kiv::Engine::GetTimer();
    // Sets both the time a tick advances and the worker's wait: no timer gives 0.001 s, and a 3 s
    // frame counts as 1 s.
    step = std::clamp(timer == nullptr ? 0.0f : timer->GetDeltaTime(), 0.001f, 1.0f);

    const ScriptGraphPin* entry = FindPin(entryPinId);
    const std::string_view pin = entry == nullptr ? std::string_view() : std::string_view(entry->GetName());
    if (pin == "Stop")
    {
        playing = false;
        ExitOnPin(result, "Finished", NodeResultKind::Finished);
        return;
    }
    if (pin == "Play" || pin == "Play from Start" || pin == "Reverse" || pin == "Reverse from End")
    {
        // Plain "Play" and "Reverse" carry on from the current time; the other two jump to an end
        // first.
        if (pin == "Play from Start")
        {
            time = 0.0f;
        }
        else if (pin == "Reverse from End")
        {
            time = length;
        }
        direction = pin.starts_with("Play") ? 1 : -1;
        playing = true;
        RequestWorker();
        // "Alpha" is not written on this exit; its first new value comes with the first
        // resumption.
        ExitOnPin(result, "Update", NodeResultKind::Finished);
        return;
    }
    if (resumed && playing)
    {
        Tick(result);
        return;
    }
    ExitOnPin(result, "Finished", NodeResultKind::Finished);
}

void SGNode_Timeline::Tick(NodeResult& result)
{
    // With length 2, time 1.95 and step 0.1 going forwards, the time stops at 2 and the node
    // finishes. The inner max keeps the upper bound from falling below 0, which std::clamp
    // requires.
    time = std::clamp(time + static_cast<float>(direction) * step.load(), 0.0f, std::max(length, 0.0f));
    // A zero length has finished at once (and the curve's end value shows).
    const float normalised = length > 0.0f ? time / length : 1.0f;
    if (!WritePin("Alpha", curve.Evaluate(normalised)))
    {
        KIV_LOG_WARN("Could not set Alpha pin");
    }
    if ((direction == 1 && time >= length) || (direction == -1 && time <= 0.0f))
    {
        playing = false;
        ExitOnPin(result, "Finished", NodeResultKind::Finished);
        return;
    }
    ExitOnPin(result, "Update", NodeResultKind::Finished);
}

void SGNode_Timeline::RequestWorker()
{
    // The exchange returns the old value, so a single call gets past here. Playing again after a
    // stop reuses the thread, which idles meanwhile.
    if (workerStarted.exchange(true))
    {
        return;
    }
    ScriptGraph* graph = GetGraph();
    if (graph == nullptr || graph->IsStopped())
    {
        return;
    }
    // Must be set before the thread starts, since RunWorker reads it straight away.
    link = LatentResumeLink::Create(*graph);
    worker = std::thread(&SGNode_Timeline::RunWorker, this, LatentWorkerToken::Start());
    // On a clock that the frames advance, the worker's first wait has begun before the graph goes on.
    LatentResumeLink::AwaitWorkers();
}

void SGNode_Timeline::RunWorker(LatentWorkerToken /*token*/)
{
    try
    {
        while (link->IsAttached())
        {
            if (!playing.load())
            {
                // While stopped, the worker looks again about every 16 ms instead of ending, so a
                // later play finds it still there.
                link->WaitFor(std::chrono::milliseconds(16));
                continue;
            }
            // Measured as a frame clock measures its frame, so that a step of one frame time lasts one frame.
            if (!link->WaitFor(LatentClock::Seconds(std::max(step.load(), minimumStep))))
            {
                break;
            }
            const std::uint32_t current = handle.load();
            if (current != 0)
            {
                link->Resume(current);
            }
        }
    }
    catch (const std::exception& e)
    {
        // An exception leaving a thread's function would terminate the program, so it is logged
        // and the worker ends.
        KIV_LOG_ERROR("Timeline worker stopped: {}", e.what());
    }
}

// LoadCustomData reads these fields in the same order and sizes, so a change to one needs the same
// change in the other.
bool SGNode_Timeline::SaveCustomData(std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    Put(bytes, std::uint32_t{1});
    Put(bytes, curve.scale);
    Put(bytes, static_cast<std::uint32_t>(curve.keys.size()));
    for (const auto& key : curve.keys)
    {
        Put(bytes, key.position);
        Put(bytes, key.value);
    }
    Put(bytes, length);
    Put(bytes, time);
    Put(bytes, static_cast<std::uint8_t>(playing.load() ? 1 : 0));
    Put(bytes, direction);
    return true;
}

// The old curve is cleared before anything is checked, so after a false return it may be empty or
// hold just the keys read so far.
bool SGNode_Timeline::LoadCustomData(std::span<const std::uint8_t> bytes)
{
    curve.Clear();
    std::size_t offset = 0;
    std::uint32_t version = 0;
    float storedScale = 0.0f;
    std::uint32_t count = 0;
    if (!Take(bytes, offset, version) || version != 1 || !Take(bytes, offset, storedScale) ||
        !Take(bytes, offset, count))
    {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t position = 0;
        float value = 0.0f;
        if (!Take(bytes, offset, position) || !Take(bytes, offset, value))
        {
            return false;
        }
        // Undoes the scaling of stored positions: position 50 at scale 100 is 0.5. A scale that is
        // not positive puts the key at 0.
        const float keyTime = storedScale > 0.0f ? static_cast<float>(position) / storedScale : 0.0f;
        // Keys past the end of the curve sit on its end.
        curve.AddKey(std::clamp(keyTime, 0.0f, 1.0f), value);
    }
    if (!Take(bytes, offset, length))
    {
        return false;
    }
    if (count == 0)
    {
        AddDefaultKeys(curve);
    }
    // Each remaining field is read only when its bytes are all there; a field not read keeps its value.
    std::uint8_t playingByte = 0;
    Take(bytes, offset, time);
    const bool readPlaying = Take(bytes, offset, playingByte);
    Take(bytes, offset, direction);
    if (readPlaying && playingByte != 0)
    {
        // Done after the time and direction are read, so the worker starts on the loaded state.
        playing = true;
        RequestWorker();
    }
    return true;
}
