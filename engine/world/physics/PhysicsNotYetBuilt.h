#pragma once
#include <filesystem>
#include <string_view>

// The one place where the physics code stands in for subsystems whose libraries are not built yet. Each
// entry moves to its subsystem when that lands.
namespace Kiv::PhysicsNotYetBuilt
{
// Asset library: resolves an asset text against the "Assets" folder beside the executable; a text that
// names nothing there comes back unchanged.
std::filesystem::path ResolveAssetPath(std::string_view assetText);
}  // namespace Kiv::PhysicsNotYetBuilt
