#include "engine/assets/ContentSurvey.h"

namespace Kiv
{
namespace
{
// Per thread: a survey on the main thread leaves what the level-loading thread names alone.
thread_local int surveys = 0;
}  // namespace

ContentSurvey::ContentSurvey()
{
    ++surveys;
}

ContentSurvey::~ContentSurvey()
{
    --surveys;
}

bool ContentSurvey::InProgress()
{
    return surveys > 0;
}
}  // namespace Kiv
