// The G-buffer pass of deferred materials for items that neither dither nor dissolve (Deferred_PS.hlsl).
#define KIV_PLAIN_SURFACE
#include "Deferred_PS.hlsl"
