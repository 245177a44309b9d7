#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/RefusedFiles.h"

namespace Kiv
{
// While one lives on a thread, what RefusedFiles names there is kept in it too, including what the current
// level load named already or a survey holds back: a reader that builds something it keeps for the session
// (a material, with its shaders and textures) keeps what that build refused, and names it again in each later
// level load that asks for the thing (RefusedFiles::NameAgain), since the build is not done again. Recordings
// may nest; each keeps what was named while it lived, each file once.
class RefusalRecording
{
public:
    RefusalRecording();
    ~RefusalRecording();
    RefusalRecording(const RefusalRecording&) = delete;
    RefusalRecording& operator=(const RefusalRecording&) = delete;

    // What was named since the recording began, in the order it was first named; the recording is emptied.
    std::vector<RefusedFiles::Naming> Take();

    // For RefusedFiles: keeps the naming in each recording that lives on the calling thread.
    static void Keep(std::string_view file, std::string_view what, std::string_view verb,
                     std::string_view reason, std::string_view consequence);

private:
    std::vector<RefusedFiles::Naming> namings;
};
}  // namespace Kiv
