/*
 * Hands out animation clips made from imported files and keeps each loaded clip, so a later
 * request with the same clip name and path shares one object. A request looks in myAnimations
 * first, then among the paths refused earlier, and only then reads the file. The import calls pass
 * both tables by: they read the file each time and store nothing. Whatever reads a file goes
 * through the ImportAnimation that takes a status, which turns the importer's frames into a clip
 * and applies the overrides.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"

namespace Kiv
{
namespace
{
std::string ClipKey(const std::string& clipName, const std::string& path)
{
    // The prefix is 14 characters long, so the reserve covers the whole key in one allocation.
    std::string key;
    key.reserve(14 + clipName.size() + path.size());
    key.append("with_override:").append(clipName).append(path);
    return key;
}

// A speed of 0, below 0 or not a number would make the clip's frame steps endless or meaningless.
bool UsableSpeed(const AnimationOverrides& overrides)
{
    return overrides.HasAnimationSpeed && std::isfinite(overrides.AnimationSpeed) &&
           overrides.AnimationSpeed > 0.0f;
}

}  // namespace

std::shared_ptr<Mesh::Animation> MeshLibrary::GetAnimation(const std::string& clipName,
                                                           const std::string& path)
{
    return GetAnimationWithOverrides(clipName, path, AnimationOverrides{});
}

std::shared_ptr<Mesh::Animation> MeshLibrary::GetAnimationWithOverrides(const std::string& clipName,
                                                                        const std::string& path,
                                                                        AnimationOverrides overrides)
{
    std::string key = ClipKey(clipName, path);
    if (const auto found = myAnimations.find(key); found != myAnimations.end())
    {
        return found->second;
    }
    if (RefusedBefore(myRefusedClips, path))
    {
        return nullptr;
    }
    ModelImportStatus status;
    std::shared_ptr<Mesh::Animation> clip = ImportAnimation(path, overrides, status);
    if (clip)
    {
        myAnimations.emplace(std::move(key), clip);
    }
    else
    {
        // Refusals are kept by path alone, without the clip name, so a refusal met under one name
        // also answers other names asked of that path.
        RememberIfRefused(myRefusedClips, path, status);
    }
    return clip;
}

std::shared_ptr<Mesh::Animation> MeshLibrary::ImportAnimation(const std::string& path)
{
    return ImportAnimationWithOverrides(path, AnimationOverrides{});
}

std::shared_ptr<Mesh::Animation> MeshLibrary::ImportAnimationWithOverrides(
    const std::string& path, const AnimationOverrides& overrides)
{
    ModelImportStatus status;
    return ImportAnimation(path, overrides, status);
}

std::shared_ptr<Mesh::Animation> MeshLibrary::ImportAnimation(const std::string& path,
                                                              const AnimationOverrides& overrides,
                                                              ModelImportStatus& status)
{
    AnimationImportResult result;
    status = ModelImporter::ImportAnimation(std::filesystem::path(path), result);
    if (!status.Succeeded())
    {
        return nullptr;
    }
    auto clip = std::make_shared<Mesh::Animation>();
    clip->Duration = static_cast<float>(result.duration);
    clip->FrameRate = result.frameRate;
    if (UsableSpeed(overrides))
    {
        // A speed of 2 turns 3 seconds at 30 frames a second into 1.5 seconds at 60: the same
        // frames in half the time.
        clip->Duration *= 1.0f / overrides.AnimationSpeed;
        clip->FrameRate *= overrides.AnimationSpeed;
    }
    clip->IsLooping = false;

    // The window keeps imported frames StartingFrame to EndingFrame, both included; the first kept frame
    // becomes frame 0. It never changes the duration or the frame rate.
    const std::uint32_t first = overrides.HasStartingFrame ? overrides.StartingFrame : 0;
    const std::uint32_t last = overrides.HasEndingFrame ? overrides.EndingFrame : UINT32_MAX;
    // Both tests must hold before the subtraction, which is unsigned and would wrap. Ten frames
    // with a window of 2 to 5 reserve min(9, 5) - 2 + 1 = 4.
    if (first <= last && first < result.frames.size())
    {
        clip->Frames.reserve(std::min<std::size_t>(result.frames.size() - 1, last) - first + 1);
    }
    for (std::uint32_t i = 0; i < result.frames.size(); ++i)
    {
        if (i < first)
        {
            continue;
        }
        if (i > last)
        {
            break;
        }
        // Only the joints' local transforms go into the clip. A window that begins after its end
        // or past the last frame gives a clip with no frames, not null.
        clip->Frames.push_back(std::move(result.frames[i].jointLocalTransforms));
    }
    return clip;
}
}  // namespace Kiv
