/*
 * Builds interface files from inline JSON and runs them for the tests. OneArtboard wraps fragments
 * into a complete file text, Import parses it, and Running creates the artboard, scene and view
 * model and binds them together. Tests then reach properties and nodes by name through Running,
 * and PixelAt reads back what was drawn.
 */
#include "VuiTestFiles.h"

#include <gtest/gtest.h>

namespace VuiTest
{
std::shared_ptr<const Kiv::Vui::File> Import(const std::string& json, const std::string& name)
{
    std::string error;
    auto file =
        Kiv::Vui::File::Import(reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), name, &error);
    EXPECT_NE(file, nullptr) << error;
    return file;
}

std::string ImportError(const std::string& json, const std::string& name)
{
    std::string error;
    auto file =
        Kiv::Vui::File::Import(reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), name, &error);
    return file == nullptr ? error : std::string();
}

std::string OneArtboard(const std::string& viewModels, const std::string& artboard, const std::string& extra)
{
    // The extra members go straight in front of "viewModels", hence their own trailing comma; the
    // artboard's comma is added here only when there are members to follow it.
    return R"({"format": "vui", "version": 1, )" + extra + R"("viewModels": [)" + viewModels +
           R"(], "artboards": [{"name": "Main", "width": 100, "height": 50, "viewModel": "Main")" +
           (artboard.empty() ? std::string() : ", " + artboard) + "}]}";
}

Running::Running(std::shared_ptr<const Kiv::Vui::File> imported) : file(std::move(imported))
{
    // Import has already reported the failure; the other members stay null, so Property and Node
    // must not be called.
    if (file == nullptr)
    {
        return;
    }
    artboard = file->DefaultArtboard();
    scene = artboard->DefaultScene();
    viewModel = file->DefaultViewModelInstance(*artboard);
    std::vector<std::string> unresolved;
    artboard->BindViewModelInstance(viewModel, &unresolved);
    scene->BindViewModelInstance(viewModel, &unresolved);
    // The message is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(unresolved.empty()) << unresolved.front();
}

Kiv::Vui::PropertyInstance& Running::Property(const std::string& path) const
{
    Kiv::Vui::PropertyInstance* property = viewModel->FindPath(path);
    if (property == nullptr)
    {
        throw std::runtime_error("no property " + path);
    }
    return *property;
}

const Kiv::Vui::NodeAttributes& Running::Node(const std::string& name) const
{
    const std::int32_t node = artboard->FindNode(name);
    if (node < 0)
    {
        throw std::runtime_error("no node " + name);
    }
    return artboard->NodeAt(static_cast<std::size_t>(node));
}

Rgba PixelAt(const std::uint8_t* pixels, std::uint32_t stride, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
    const int a = p[3];
    // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128
    // = 128. Alpha 0 holds no colour to recover and would divide by zero.
    const auto straight = [&](int c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
    return {straight(p[2]), straight(p[1]), straight(p[0]), a};
}
}  // namespace VuiTest
