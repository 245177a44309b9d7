#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "engine/core/math/Curve.h"
#include "engine/script/ScriptGraphNode.h"

class LatentResumeLink;
class LatentWorkerToken;

// Plays a keyframed curve over "length" seconds, forwards or backwards. The exec inputs start, reverse or
// stop it; while it plays, a worker thread has the graph resumed at the node every step (the engine's
// frame time), on the main thread at the node-script manager's tick; each resumption advances the time,
// writes the curve's value to "Alpha" and leaves through "Update", or through "Finished" at the end. The
// curve and play state are the node's custom data.
class SGNode_Timeline : public ScriptGraphNode
{
public:
    SGNode_Timeline();
    // Releases the handle, detaches the worker's link and joins the worker.
    ~SGNode_Timeline() override;

    std::string_view GetName() const override { return "Timeline"; }
    std::string_view GetCategory() const override { return "Utility"; }
    void Enter(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    bool SaveCustomData(std::vector<std::uint8_t>& bytes) override;
    bool LoadCustomData(std::span<const std::uint8_t> bytes) override;

    CommonUtilities::Curve<float>& GetCurve() { return curve; }
    float GetLength() const { return length; }
    void SetLength(float seconds) { length = seconds; }
    float GetTime() const { return time; }
    std::int32_t GetDirection() const { return direction; }
    bool IsPlaying() const { return playing.load(); }
    bool HasWorker() const { return worker.joinable(); }

private:
    void Tick(NodeResult& result);
    void RequestWorker();
    void RunWorker(LatentWorkerToken token);

    CommonUtilities::Curve<float> curve;
    float length = 1.0f;
    float time = 0.0f;
    std::int32_t direction = 1;
    std::atomic<float> step{0.0f};
    std::atomic<bool> playing{false};
    std::atomic<bool> workerStarted{false};
    std::atomic<std::uint32_t> handle{0};
    std::shared_ptr<LatentResumeLink> link;
    std::thread worker;
};
