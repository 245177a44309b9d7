#pragma once
// Interface files written inline for the runtime's tests.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/SceneInstance.h"
#include "platform/vui/ViewModelInstance.h"

namespace VuiTest
{
// Imports the text; a test failure (and null) when it does not import.
std::shared_ptr<const Kiv::Vui::File> Import(const std::string& json, const std::string& name = "test.riv");
// The import's error, or "" when the text imports.
std::string ImportError(const std::string& json, const std::string& name = "test.riv");

// A file of one artboard: `artboard` holds its members after "name", "width", "height" and "viewModel";
// `viewModels` the file's view-model array; `extra` more top-level members (with a trailing comma).
std::string OneArtboard(const std::string& viewModels, const std::string& artboard,
                        const std::string& extra = "");

// The default artboard with its scene, bound to a fresh default view-model instance.
struct Running
{
    explicit Running(std::shared_ptr<const Kiv::Vui::File> file);
    std::shared_ptr<const Kiv::Vui::File> file;
    std::unique_ptr<Kiv::Vui::ArtboardInstance> artboard;
    std::unique_ptr<Kiv::Vui::SceneInstance> scene;
    std::shared_ptr<Kiv::Vui::ViewModelInstance> viewModel;

    Kiv::Vui::PropertyInstance& Property(const std::string& path) const;
    const Kiv::Vui::NodeAttributes& Node(const std::string& name) const;
};

// Pixel (x, y) of a frame image as straight RGBA bytes from the premultiplied B, G, R, A memory.
struct Rgba
{
    int r, g, b, a;
};
Rgba PixelAt(const std::uint8_t* pixels, std::uint32_t stride, std::uint32_t x, std::uint32_t y);
}  // namespace VuiTest
