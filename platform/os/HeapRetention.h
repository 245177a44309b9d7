#pragma once

namespace Kiv::Platform
{
// Keeps memory the program frees in its heap for reuse instead of handing it back to the system. Each
// frame allocates and frees blocks of some megabytes (the software rasteriser's scenes, uploads), and a
// block handed back comes again as fresh pages whose faults, dear on a virtual machine, land on the main
// thread while the rasteriser's threads wait for it. Blocks up to 64 MiB come from the heap, and up to
// 128 MiB freed at its top stay there. False when the allocator refuses (the sanitizers bring their own).
bool KeepFreedMemory();
}  // namespace Kiv::Platform
