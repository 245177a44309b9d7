#include "engine/core/NotYetBuilt.h"

namespace Kiv::NotYetBuilt
{
void CreateStateMachineLibrary() {}
void CreateVideoManager() {}
VideoFrame DescribeVideo(const VideoTexture*)
{
    return {};
}
}  // namespace Kiv::NotYetBuilt
