/*
 * Imports a file from bytes and creates artboard and view model instances from it. Import turns
 * exceptions into a null result with a message, and the factory methods hand the shared file on to
 * the instances they make.
 */
#include "platform/vui/File.h"

#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/FileReader.h"
#include "platform/vui/ImageAsset.h"
#include "platform/vui/ViewModelInstance.h"

namespace Kiv::Vui
{
std::shared_ptr<const File> File::Import(const std::uint8_t* data, std::size_t size, std::string_view name,
                                         std::string* error)
{
    try
    {
        // Gives the reader a valid pointer when data is null; the size is then 0, so null counts
        // as empty input.
        static constexpr std::uint8_t Empty = 0;
        FileReader reader(name);
        return std::make_shared<File>(
            reader.Read(data != nullptr ? data : &Empty, data != nullptr ? size : 0));
    }
    catch (const ImportError& failure)
    {
        // This message is passed on as it stands, while other exceptions get the file's name put
        // in front.
        if (error != nullptr)
        {
            *error = failure.what();
        }
    }
    catch (const std::exception& failure)
    {
        if (error != nullptr)
        {
            *error = std::string(name) + ": " + failure.what();
        }
    }
    return nullptr;
}

// In the initializer's brackets the parameter hides the member of the same name, so it is the
// argument that is moved from.
File::File(Contents&& contents) : contents(std::move(contents)) {}

File::~File() = default;

const ImageAsset* File::Image(std::int32_t index) const
{
    const auto& images = contents.images;
    return index >= 0 && static_cast<std::size_t>(index) < images.size()
               ? images[static_cast<std::size_t>(index)].get()
               : nullptr;
}

std::unique_ptr<ArtboardInstance> File::DefaultArtboard() const
{
    return contents.defaultArtboard < 0 ? nullptr
                                        : ArtboardAt(static_cast<std::size_t>(contents.defaultArtboard));
}

std::unique_ptr<ArtboardInstance> File::ArtboardAt(std::size_t index) const
{
    if (index >= contents.artboards.size())
    {
        return nullptr;
    }
    // shared_from_this needs a File already owned by a shared_ptr, as Import makes it.
    return std::make_unique<ArtboardInstance>(shared_from_this(), index);
}

std::shared_ptr<ViewModelInstance> File::DefaultViewModelInstance(const ArtboardInstance& artboard) const
{
    const std::int32_t viewModel = artboard.Definition().viewModel;
    // The negative test must precede the cast, which would turn -1 into a huge index.
    return viewModel < 0 ? nullptr : CreateViewModelInstance(static_cast<std::size_t>(viewModel));
}

std::shared_ptr<ViewModelInstance> File::CreateViewModelInstance(std::size_t viewModel) const
{
    return ViewModelInstance::Create(shared_from_this(), viewModel);
}
}  // namespace Kiv::Vui
