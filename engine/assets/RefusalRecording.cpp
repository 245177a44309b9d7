#include "engine/assets/RefusalRecording.h"

#include <algorithm>
#include <utility>

namespace Kiv
{
namespace
{
// Per thread: the level-loading thread's materials keep nothing the main thread names meanwhile.
thread_local std::vector<RefusalRecording*> live;
}  // namespace

RefusalRecording::RefusalRecording()
{
    live.push_back(this);
}

RefusalRecording::~RefusalRecording()
{
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::vector<RefusedFiles::Naming> RefusalRecording::Take()
{
    return std::exchange(namings, {});
}

void RefusalRecording::Keep(std::string_view file, std::string_view what, std::string_view verb,
                            std::string_view reason, std::string_view consequence)
{
    for (RefusalRecording* recording : live)
    {
        // A file is named once in a load, by its first naming: a build that met it twice keeps the first.
        std::vector<RefusedFiles::Naming>& kept = recording->namings;
        if (std::none_of(kept.begin(), kept.end(),
                         [file](const RefusedFiles::Naming& naming) { return naming.file == file; }))
        {
            kept.push_back({std::string(file), std::string(what), std::string(verb), std::string(reason),
                            std::string(consequence)});
        }
    }
}
}  // namespace Kiv
