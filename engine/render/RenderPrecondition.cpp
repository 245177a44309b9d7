/*
 * Logs a refused renderer call and returns false to pass on.
 */
#include "engine/render/RenderPrecondition.h"

#include "engine/core/Logging.h"

bool RenderPreconditionBroken(const char* what)
{
    KIV_LOG_ERROR("Renderer call refused: {}", what);
    return false;
}
