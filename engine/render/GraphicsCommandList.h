#pragma once
#include <memory>
#include <string>

namespace Kiv::Gpu
{
class CommandList;
class DeviceContext;
}  // namespace Kiv::Gpu

// The command list one frame is recorded into: a deferred context opened by the graphics engine, finished
// once the frame is recorded, executed, and released at the start of the next frame.
class GraphicsCommandList
{
public:
    GraphicsCommandList();
    GraphicsCommandList(const GraphicsCommandList&) = delete;
    GraphicsCommandList& operator=(const GraphicsCommandList&) = delete;
    ~GraphicsCommandList();

    // Closes the recording into a recorded list (a previous recorded list is released first); the
    // context starts recording anew.
    void Finish();
    // Releases the recorded list.
    void ReleaseRecorded();

    bool IsInitialized() const { return context != nullptr; }
    bool HasRecorded() const { return recorded != nullptr; }
    const std::string& GetName() const { return name; }
    // The recording context; null before the graphics engine opened the list.
    Kiv::Gpu::DeviceContext* GetContext() const { return context.get(); }

private:
    friend class GraphicsEngine;

    std::string name;
    std::unique_ptr<Kiv::Gpu::DeviceContext> context;
    std::unique_ptr<Kiv::Gpu::CommandList> recorded;
};
