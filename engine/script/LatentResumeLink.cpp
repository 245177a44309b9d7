#include "engine/script/LatentResumeLink.h"

#include "engine/script/ScriptGraph.h"

bool LatentResumeLink::Resume(std::uint32_t handle)
{
    ScriptGraph* target = nullptr;
    {
        std::lock_guard guard(mutex);
        if (graph == nullptr || graph->IsStopped())
        {
            return false;
        }
        target = graph;
        ++resumptionsInProgress;
    }
    target->ResumeLatent(handle, nullptr);
    {
        std::lock_guard guard(mutex);
        --resumptionsInProgress;
    }
    changed.notify_all();
    return true;
}

bool LatentResumeLink::WaitFor(std::chrono::steady_clock::duration duration)
{
    std::unique_lock guard(mutex);
    changed.wait_for(guard, duration, [this] { return graph == nullptr; });
    return graph != nullptr;
}

void LatentResumeLink::Detach()
{
    std::unique_lock guard(mutex);
    graph = nullptr;
    changed.notify_all();
    changed.wait(guard, [this] { return resumptionsInProgress == 0; });
}

bool LatentResumeLink::IsAttached()
{
    std::lock_guard guard(mutex);
    return graph != nullptr;
}
