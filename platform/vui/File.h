#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vui/FileModel.h"

namespace Kiv::Vui
{
class ArtboardInstance;
class ImageAsset;
class ViewModelInstance;

// One imported interface file. Import is the one entry point for outside bytes: it never throws, bounds
// every size it reads (Limits.h) and reports the first problem with the file's name and the key where it
// was found. Importing makes no GPU calls and may run on any thread; the file is immutable afterwards.
class File : public std::enable_shared_from_this<File>
{
public:
    // Null on failure, with the message in `error` (when given).
    static std::shared_ptr<const File> Import(const std::uint8_t* data, std::size_t size,
                                              std::string_view name, std::string* error);

    const std::string& Name() const { return contents.name; }
    const std::vector<EnumDefinition>& Enums() const { return contents.enums; }
    const std::vector<ViewModelDefinition>& ViewModels() const { return contents.viewModels; }
    const std::vector<ArtboardDefinition>& Artboards() const { return contents.artboards; }
    const std::vector<std::string>& ImageNames() const { return contents.imageNames; }
    const ImageAsset* Image(std::int32_t index) const;
    // The artboard a file names as default, else its first one; -1 when it has none.
    std::int32_t DefaultArtboardIndex() const { return contents.defaultArtboard; }

    // A new instance of the default artboard; null when the file has no artboard.
    std::unique_ptr<ArtboardInstance> DefaultArtboard() const;
    std::unique_ptr<ArtboardInstance> ArtboardAt(std::size_t index) const;
    // A new instance of the view model the artboard declares, with the file's starting values; null when the
    // artboard declares none.
    std::shared_ptr<ViewModelInstance> DefaultViewModelInstance(const ArtboardInstance& artboard) const;
    std::shared_ptr<ViewModelInstance> CreateViewModelInstance(std::size_t viewModel) const;

    // What the reader fills.
    struct Contents
    {
        std::string name;
        std::vector<EnumDefinition> enums;
        std::vector<ViewModelDefinition> viewModels;
        std::vector<ArtboardDefinition> artboards;
        std::vector<std::string> imageNames;
        std::vector<std::shared_ptr<ImageAsset>> images;
        std::int32_t defaultArtboard = -1;
    };
    explicit File(Contents&& contents);
    ~File();

private:
    Contents contents;
};
}  // namespace Kiv::Vui
