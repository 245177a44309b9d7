/*
 * Turns an asset text into an imported interface in three steps: resolve the path, read the bytes,
 * import them. A failure at the read or the import ends in null, and each outcome is logged in one
 * place so that a bad file is not named twice.
 */
#include "engine/render/rive/InterfaceFile.h"

#include <cstdint>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Logging.h"
#include "platform/vui/File.h"
#include "platform/vui/Limits.h"

namespace Kiv
{
std::shared_ptr<const Kiv::Vui::File> LoadInterfaceFile(const std::string& assetText)
{
    const std::filesystem::path path = ResolveAssetPath(assetText);
    std::string bytes;
    // The size limit goes into the read itself, so the importer only gets bytes that came back
    // with the Read outcome.
    switch (ContentFile::Read(path, Kiv::Vui::Limits::MaxFileBytes, bytes))
    {
        case ContentFile::Outcome::Missing:
            // A path the file system cannot follow was named, with what happened, where it was resolved.
            if (!RefusedFiles::NamedSinceLevelLoad(path))
            {
                KIV_LOG_ERROR("Interface file \"{}\" cannot be opened", PathToUtf8(path));
            }
            return nullptr;
        case ContentFile::Outcome::Refused:
            return nullptr;  // named by the content reader
        case ContentFile::Outcome::Read:
            break;
    }
    std::string error;
    std::shared_ptr<const Kiv::Vui::File> imported = Kiv::Vui::File::Import(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), assetText, &error);
    if (imported == nullptr)
    {
        // By now the file was read, so the problem lies in its content and the importer's message
        // is the useful part.
        RefusedFiles::Report("Interface file", path, error);
    }
    return imported;
}
}  // namespace Kiv
