#pragma once
#include <string_view>

// Whether a GL renderer string (GL_RENDERER) names a rasteriser that runs on the processor: Mesa's
// llvmpipe, softpipe, SWR and swrast (also under zink or another layer that names it), SwiftShader and
// Windows' basic render driver. Anything else, an empty string included, is taken for a GPU.
bool IsSoftwareRasteriser(std::string_view glRenderer);
