#pragma once

namespace Kiv
{
// A read that only looks content over instead of using it: the count of every level's collectibles and
// crewmates, at start-up and at each new game, reads every level file and the effect files they name. While
// one lives, what the readers on the thread that made it refuse is not named in the log (RefusedFiles): each
// file is named by the level load that uses it, once in that load, not also by a look before it. Surveys may
// nest.
class ContentSurvey
{
public:
    ContentSurvey();
    ~ContentSurvey();
    ContentSurvey(const ContentSurvey&) = delete;
    ContentSurvey& operator=(const ContentSurvey&) = delete;

    // True while a survey lives on the calling thread.
    static bool InProgress();
};
}  // namespace Kiv
