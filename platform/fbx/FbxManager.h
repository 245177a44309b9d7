#pragma once
#include <memory>
#include <string>

#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxStopRequest.h"

namespace Kiv::Fbx
{
// Reads FBX files into Scenes. One manager serves every import of the process; it is not thread-safe.
class FbxManager
{
public:
    FbxManager();
    ~FbxManager();
    FbxManager(const FbxManager&) = delete;
    FbxManager& operator=(const FbxManager&) = delete;

    // Reads the file and checks that it is FBX (ASCII or binary). False with ErrorText set when the file
    // cannot be read or is not FBX; the opened file stays held until Import or Close.
    bool Open(const std::string& utf8Path);
    // Fills the scene from the opened file. False when the file is malformed or truncated: the scene is
    // then left empty and ErrorText holds the reason. Polygons are kept as the file has them. The stop
    // request is asked between the steps of the read and while the file's records are scanned; the one
    // step it cannot stop is the reader's own parse (about a second for a million triangles in a Release
    // build). A stopped import is false too, with Stopped() true.
    bool Import(Scene& scene, const StopRequest& stop = {});
    // Whether the last Import ended because the stop request answered true.
    bool Stopped() const { return stopped_; }
    // Number of animation stacks of the last imported file (only stacks holding curves count).
    int AnimationStackCount() const { return stackCount_; }
    void Close();

    const std::string& ErrorText() const { return error_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
    int stackCount_ = 0;
    bool stopped_ = false;
};
}  // namespace Kiv::Fbx
