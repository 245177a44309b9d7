#pragma once
#include <memory>
#include <string>

namespace Kiv::Vui
{
class File;
}

namespace Kiv
{
// Reads and imports an interface file named by an asset text. A file that cannot be read or imported is
// logged with its path (and the importer's message) and gives null.
std::shared_ptr<const Kiv::Vui::File> LoadInterfaceFile(const std::string& assetText);
}  // namespace Kiv
