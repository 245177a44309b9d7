/*
 * Owns the named videos in a map and steers one of them through a raw pointer into it. AddVideo
 * opens a file and keeps the entry only on success; Play picks an entry, and Update, Render and
 * the getters then work on that one alone. Opened entries stay until the destructor, so the
 * current pointer remains valid between calls.
 */
#include "engine/render/video/VideoManager.h"

#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Logging.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/video/VideoTexture.h"

namespace Kiv
{

VideoManager::VideoManager() = default;

VideoManager::~VideoManager()
{
    currentVideo = nullptr;
    videos.clear();
}

bool VideoManager::AddVideo(const std::string& name, const std::filesystem::path& path)
{
    // A second registration under a taken name would replace (and delete) a video that may be playing.
    if (videos.contains(name))
    {
        return false;
    }
    // The entry goes in before the file is opened, so a failed open has to erase it again;
    // otherwise the name would count as taken.
    const auto [entry, inserted] = videos.emplace(name, std::make_unique<VideoTexture>());
    std::string why;
    if (!entry->second->Open(path, false, &why))
    {
        videos.erase(entry);
        // A video that is there but cannot be played is named; without the file there is nothing to mend.
        if (FileExists(path))
        {
            RefusedFiles::Report("Video", path, why, "\"" + name + "\" is not shown");
        }
        return false;
    }
    return true;
}

VideoTexture* VideoManager::FindVideo(std::string_view name) const
{
    const auto it = videos.find(name);
    return it == videos.end() ? nullptr : it->second.get();
}

void VideoManager::Play(const std::string& name)
{
    VideoTexture* video = FindVideo(name);
    if (video == nullptr)
    {
        currentVideo = nullptr;
        currentName.clear();
        return;
    }
    currentVideo = video;
    currentName = name;
    // Rewind leaves the state Idle and Play sets Playing, so the order matters. Looping stays off
    // because a looping video swaps Finished for Idle, and Update would not see its end.
    video->Rewind();
    video->Play(false);
    KIV_LOG_INFO("Video {} started", name);
    Event::Dispatch(Event::VideoStatusEvent{name, 1});
}

void VideoManager::Update(float seconds)
{
    if (currentVideo == nullptr)
    {
        return;
    }
    currentVideo->Update(seconds);
    if (currentVideo->GetState() == VideoState::Finished)
    {
        // Kept for comparison after the event, since a listener may call Play or Stop. A replay of
        // the same video leaves the pointer equal but the state Playing, which is why both are
        // tested.
        VideoTexture* finished = currentVideo;
        KIV_LOG_INFO("Video {} ended", currentName);
        Event::Dispatch(Event::VideoStatusEvent{currentName, 2});
        // A listener that started a video meanwhile keeps it current.
        if (currentVideo == finished && finished->GetState() == VideoState::Finished)
        {
            currentVideo = nullptr;
            currentName.clear();
        }
    }
}

void VideoManager::Stop()
{
    if (currentVideo == nullptr)
    {
        return;
    }
    KIV_LOG_INFO("Video {} stopped", currentName);
    // Only the current video is updated, so the rewound one stays at its start although Rewind
    // leaves it marked as playing.
    currentVideo->Rewind();
    currentVideo = nullptr;
    currentName.clear();
}

void VideoManager::Render(GraphicsCommandList& commandList)
{
    if (currentVideo != nullptr)
    {
        GraphicsEngine::GetInstance().RenderVideo(commandList, currentVideo);
    }
}

float VideoManager::GetProgress() const
{
    return currentVideo != nullptr ? currentVideo->GetProgress() : 0.0f;
}

VideoState VideoManager::GetState() const
{
    return currentVideo != nullptr ? currentVideo->GetState() : VideoState::Idle;
}

}  // namespace Kiv
