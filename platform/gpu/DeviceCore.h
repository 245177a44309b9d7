#pragma once
// Device state shared by the device, its contexts and every object it made (objects hold it so that a
// GL name released on any thread reaches the owning thread).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/Backend.h"
#include "platform/gpu/Object.h"
#include "platform/gpu/PassTimes.h"

namespace Kiv::Gpu
{

struct DeviceStats
{
    uint64_t draws = 0;
    uint64_t dispatches = 0;
    uint64_t skippedDraws = 0;  // a draw the layer refused (no vertex shader, failed shader, no target)
    uint64_t glErrors = 0;      // GL errors the debug output reported: each a call GL refused (gl backend)
    uint64_t commandsExecuted = 0;
    uint64_t objectsMaterialisedLate = 0;  // created on another thread, made before first use
};

class DeviceCore
{
public:
    explicit DeviceCore(std::thread::id owner) : owner_(owner) {}

    bool IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

    // Makes the backend object now when called on the owning thread, otherwise queues it.
    Result Materialise(const std::shared_ptr<Object>& object);
    void QueueOnOwner(std::function<void()> work);
    void Release(ObjectKind kind, uint32_t name, uint32_t name2, uint64_t id);
    // Owning thread: runs queued creation, names and releases. Cheap when nothing is queued.
    void DrainPending()
    {
        if (hasPending_.load(std::memory_order_acquire))
        {
            DrainSlow();
        }
    }
    void Shutdown();

    Backend* backend = nullptr;  // owned by the device; null after shutdown
    DeviceStats stats;           // owning thread

    // Pass timing for profiling (gl backend): the backend waits for the GPU before and after each draw,
    // dispatch, clear, upload, copy and present and adds the time to this table. Null: off. Owning thread.
    PassTimes* passTimes = nullptr;

    // In-memory trace of annotations and validation messages, for tests. Owning thread.
    bool traceEnabled = false;
    std::vector<std::string> trace;
    void Note(std::string text)
    {
        if (traceEnabled)
        {
            trace.push_back(std::move(text));
        }
    }

private:
    void DrainSlow();

    struct Released
    {
        ObjectKind kind;
        uint32_t name;
        uint32_t name2;
        uint64_t id;
    };

    std::thread::id owner_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Object>> pendingCreate_;
    std::vector<std::function<void()>> pendingWork_;
    std::vector<Released> pendingRelease_;
    std::atomic<bool> hasPending_{false};
    bool shutDown_ = false;
};

}  // namespace Kiv::Gpu
