#pragma once
#include "engine/render/ShaderInfo.h"
#include "platform/gpu/shader/HlslReflection.h"

// The engine's view of a reflected shader. Constant-buffer variables are flattened: struct members become
// "variable.member" entries, leaves named "__..." are left out, and offsets are tight (each leaf starts
// where the previous one of its buffer ended; size = rows x columns x 4, array lengths ignored). Only
// top-level variables keep a declared default, and only one of 1 to 64 bytes.
ShaderInfo ShaderInfoFromReflection(const Kiv::GpuShader::HlslReflection& reflection);
