#pragma once
#include <functional>

namespace Kiv::Fbx
{
// Asked now and then while a file is read: true stops the read part-way, which then fails as stopped. Once
// it has answered true it must go on answering true (a stop is not taken back). Empty: the read never stops.
using StopRequest = std::function<bool()>;
}  // namespace Kiv::Fbx
