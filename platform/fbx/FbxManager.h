#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxStopRequest.h"
#include "platform/os/RegularFile.h"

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

    // The largest file read: the reader takes several times a file's size while it parses.
    static constexpr std::size_t MaxFileBytes = std::size_t{256} << 20;

    // Reads the file (a regular file of at most MaxFileBytes) and checks that it is FBX (ASCII or binary).
    // False with ErrorText set when the file cannot be read or is not FBX; its bytes stay held until Import
    // or Close.
    bool Open(const std::string& utf8Path);
    // The same for a file its caller opened and checked; the name is only for ErrorText. It is read from
    // where it stands to its end (at most its size when opened, refused if it grew meanwhile).
    bool Open(Kiv::Platform::RegularFile& file, const std::string& name);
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
