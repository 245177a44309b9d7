#pragma once
// Kiv::Gpu: a small Direct3D 11 style GPU layer over OpenGL 4.5 core.
//
// Objects: Device (creates everything, owns the GL context), DeviceContext (immediate, or deferred
// recording a CommandList), SwapChain, Buffer, Texture (1D/2D/3D, arrays, cubes, cube arrays, mips),
// ShaderResourceView / RenderTargetView / DepthStencilView / UnorderedAccessView, Sampler, BlendState,
// DepthStencilState, RasterizerState, InputLayout, Shader. Backends: `gl` and `null` (validates and
// records, draws nothing); both give the same answers to every creation call.
//
// Conventions kept from Direct3D, so that renderer code and shaders carry over unchanged:
// - Clip space and origin: glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE). Depth runs 0..1, texture
//   coordinate v = 0 and memory row 0 are the top of an image, viewports and scissor rectangles are
//   given from the top-left corner. Facing and culling are Direct3D's: clockwise on screen is front
//   unless the rasterizer state says frontCounterClockwise.
// - Matrices are row-major with row vectors (mul(v, M)); constant buffers hold the bytes a Direct3D
//   program would upload, in std140-compatible layouts.
// - Present blits the back buffer to the window with a vertical flip (the only place the GL window
//   origin shows); read-backs of textures return rows top first.
// - Formats, usages, bind flags, filters, blend factors, comparison functions and topologies use the
//   Direct3D / DXGI numbers.
// - Slots per stage as in Direct3D: constant buffers b0-b14, textures t0-t127, samplers s0-s15, and
//   u0-u7 for compute. A shader carries a register table (ShaderReflection); bindings are resolved at
//   draw time. Empty slots read zeros (a zero constant buffer, 1x1 zero textures).
// - A command list replays from default state and leaves the immediate context in default state
//   (unless asked to restore it). Map with write-discard on a deferred context keeps the written bytes
//   in the list, so several discards of one buffer in one list replay in order.
//
// Threads: the thread that creates the Device owns GL. Any thread may create objects and gets the
// answer at once (format support, layout matching and every other check are made on the CPU); the GL
// object is made on the owning thread before its first use. Immediate-context calls, command-list
// execution, present and read-back belong to the owning thread.
//
// Errors: calls answer a Result; LastErrorMessage() gives the reason on the calling thread. Bad
// input never crashes and never draws something wrong silently: refused draws are counted in
// Device::Stats().skippedDraws, and calls GL itself refused in Device::Stats().glErrors.
//
// GL code of the application's own may run between command lists: each list and each ClearState makes
// every GL binding anew. Between immediate-context calls, call ClearState after such code; a draw made
// through a binding the code deleted is otherwise refused by GL and counted in glErrors.
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/ShaderReflection.h"
#include "platform/gpu/States.h"
#include "platform/gpu/SwapChain.h"
#include "platform/gpu/Views.h"
