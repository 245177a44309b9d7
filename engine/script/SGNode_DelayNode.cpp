#include "engine/script/SGNode_DelayNode.h"

#include <chrono>
#include <exception>
#include <thread>

#include "engine/core/Logging.h"
#include "engine/script/LatentResumeLink.h"
#include "engine/script/LatentWorkerToken.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptValueTypes.h"

SGNode_DelayNode::SGNode_DelayNode()
{
    AddFlags(NodeFlags::Latent);
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<std::int32_t>("Delay", PinDirection::Input);
    AddDataPin<bool>("Repeat", PinDirection::Input);
    AddDataPin<ScriptTypes::LatentHandle>("Handle", PinDirection::Output);
    AddExecPin("On Finished", PinDirection::Output);
}

SGNode_DelayNode::~SGNode_DelayNode()
{
    if (link != nullptr)
    {
        link->Detach();
    }
}

bool SGNode_DelayNode::IsWorkerRunning() const
{
    return state->workerRunning.load();
}

void SGNode_DelayNode::Enter(NodeResult& result, std::int32_t /*entryPinId*/, bool resumed)
{
    SetErrorMessage("");
    const std::uint32_t handle = GetLatentHandle();
    state->handle = handle;
    WritePin("Handle", ScriptTypes::LatentHandle{handle});

    std::int32_t delaySeconds = 0;
    bool repeat = false;
    if (!ReadPin("Delay", delaySeconds))
    {
        Fail(result, "There is no delay time");
        return;
    }
    if (!ReadPin("Repeat", repeat))
    {
        Fail(result, "There is no repeat flag");
        return;
    }
    if (delaySeconds <= 0)
    {
        Fail(result, "Delay must be > 0");
        return;
    }
    delay = delaySeconds;
    state->repeat = repeat;

    if (resumed)
    {
        ExitOnPin(result, "On Finished", NodeResultKind::Finished);
        return;
    }
    if (GetGraph() != nullptr && !state->workerRunning.exchange(true))
    {
        if (link == nullptr)
        {
            link = LatentResumeLink::Create(*GetGraph());
        }
        std::thread(&SGNode_DelayNode::RunWorker, link, state, delaySeconds, LatentWorkerToken::Start())
            .detach();
        // On a clock that the frames advance, the worker's wait has begun before the graph goes on.
        LatentResumeLink::AwaitWorkers();
    }
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}

void SGNode_DelayNode::RunWorker(std::shared_ptr<LatentResumeLink> link, std::shared_ptr<WorkerState> state,
                                 std::int32_t delaySeconds, LatentWorkerToken /*token*/)
{
    try
    {
        while (link->WaitFor(std::chrono::seconds(delaySeconds)))
        {
            const std::uint32_t handle = state->handle.load();
            if (handle == 0)
            {
                break;
            }
            // Returns once the main thread has run the resumption, which also re-read "Repeat".
            if (!link->Resume(handle) || !state->repeat.load())
            {
                break;
            }
        }
    }
    catch (const std::exception& e)
    {
        KIV_LOG_ERROR("Delay worker stopped: {}", e.what());
    }
    // Cleared before the token goes (when the function returns): a thread that waited for the worker then
    // finds the node free for a new one.
    state->workerRunning = false;
}
