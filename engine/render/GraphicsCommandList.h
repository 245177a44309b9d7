#pragma once
#include <string>

// The command list one frame is recorded into: opened by the graphics engine, finished once the frame is
// recorded, executed, and released at the start of the next frame (which opens it again).
class GraphicsCommandList
{
public:
    GraphicsCommandList() = default;
    GraphicsCommandList(const GraphicsCommandList&) = delete;
    GraphicsCommandList& operator=(const GraphicsCommandList&) = delete;
    ~GraphicsCommandList();

    // Closes the recording; a previous recorded list is released first.
    void Finish();
    // Releases the recorded list; the list records again.
    void ReleaseRecorded();

    bool IsInitialized() const { return initialized; }
    bool HasRecorded() const { return recorded; }
    const std::string& GetName() const { return name; }

private:
    friend class GraphicsEngine;

    std::string name;
    bool initialized = false;
    bool recorded = false;
};
