#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Fnv1a.h"
#include "engine/render/video/VideoState.h"

class GraphicsCommandList;
class VideoTexture;

namespace Kiv
{
// The engine service that keeps named videos and plays one at a time: the current video advances with
// every update, is drawn over the frame while it plays, and announces its start and end with
// Kiv::Event::VideoStatusEvent (status 1 and 2). Main thread only.
class VideoManager
{
public:
    VideoManager();
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;
    ~VideoManager();

    // Registers the file under the name and opens it without sound. False, keeping no entry, when the
    // file does not open; a name already registered is refused and its video kept as it is.
    bool AddVideo(const std::string& name, const std::filesystem::path& path);
    // Makes the named video current, rewinds and plays it (no looping) and raises status 1. A name that is
    // not registered clears the current video and raises nothing.
    void Play(const std::string& name);
    // Advances the current video; when it has reached its end, raises status 2 and clears the current
    // video (it stays registered and can be played again).
    void Update(float seconds);
    // Cuts the current video short: it is rewound and no longer current, and no end is announced (what
    // follows the end of a video does not follow one that was stopped).
    void Stop();
    // Records the current video's draw into the list.
    void Render(GraphicsCommandList& commandList);
    // Progress and state of the current video; 0 without one.
    float GetProgress() const;
    VideoState GetState() const;

    VideoTexture* GetCurrentVideo() const { return currentVideo; }
    const std::string& GetCurrentName() const { return currentName; }
    // The registered video of that name, or null.
    VideoTexture* FindVideo(std::string_view name) const;

private:
    VideoTexture* currentVideo = nullptr;
    std::string currentName;
    std::unordered_map<std::string, std::unique_ptr<VideoTexture>, Fnv1aHash, std::equal_to<>> videos;
};
}  // namespace Kiv
