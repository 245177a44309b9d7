#include "engine/render/rive/InterfaceFile.h"

#include <fstream>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Logging.h"
#include "platform/vui/File.h"
#include "platform/vui/Limits.h"

namespace Kiv
{
std::shared_ptr<const Kiv::Vui::File> LoadInterfaceFile(const std::string& assetText)
{
    const std::filesystem::path path = ResolveAssetPath(assetText);
    if (!MayOpenContentFile(path))
    {
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        KIV_LOG_ERROR("Interface file \"{}\" cannot be opened", PathToUtf8(path));
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    // A bounded read: a file beyond the importer's limit is refused without being read whole.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > Kiv::Vui::Limits::MaxFileBytes)
        {
            break;
        }
    }
    std::string error;
    std::shared_ptr<const Kiv::Vui::File> imported =
        Kiv::Vui::File::Import(bytes.data(), bytes.size(), assetText, &error);
    if (imported == nullptr)
    {
        RefusedFiles::Report("Interface file", path, error);
    }
    return imported;
}
}  // namespace Kiv
