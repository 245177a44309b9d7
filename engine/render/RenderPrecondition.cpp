#include "engine/render/RenderPrecondition.h"

#include "engine/core/Logging.h"

bool RenderPrecondition(bool holds, const char* what)
{
    if (!holds)
    {
        KIV_LOG_ERROR("Renderer call refused: {}", what);
    }
    return holds;
}
