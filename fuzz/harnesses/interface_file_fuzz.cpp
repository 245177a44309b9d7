// Interface files, imported and then run as an interface scene runs them: the default artboard with its
// scene and view model bound, pointer events over the artboard, a few advances (timelines, rules, timed
// actions, bindings) and each frame drawn into a small image.
// Seeds: Rive/*.riv
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/RenderContext.h"
#include "platform/vui/SceneInstance.h"
#include "platform/vui/Transform2D.h"
#include "platform/vui/ViewModelInstance.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::shared_ptr<const Kiv::Vui::File> file = Kiv::Vui::File::Import(data, size, "fuzz.riv", &error);
    if (file == nullptr)
    {
        if (error.empty())
        {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    const std::unique_ptr<Kiv::Vui::ArtboardInstance> artboard = file->DefaultArtboard();
    if (artboard == nullptr)
    {
        return 0;
    }
    const std::unique_ptr<Kiv::Vui::SceneInstance> scene = artboard->DefaultScene();
    if (std::shared_ptr<Kiv::Vui::ViewModelInstance> instance = file->DefaultViewModelInstance(*artboard))
    {
        std::vector<std::string> unresolved;
        artboard->BindViewModelInstance(instance, &unresolved);
        scene->BindViewModelInstance(instance, &unresolved);
    }

    // The artboard stretched over a small frame, as the interface scene stretches it over the viewport.
    constexpr std::uint32_t Width = 48;
    constexpr std::uint32_t Height = 32;
    const float aw = artboard->Width();
    const float ah = artboard->Height();
    const Kiv::Vui::Transform2D view = Kiv::Vui::Transform2D::Scale(Width / aw, Height / ah);
    Kiv::Vui::RenderContext context;
    const float steps[] = {0.0f, 0.25f, 1.5f};
    for (const float step : steps)
    {
        scene->PointerMove(aw * 0.5f, ah * 0.5f);
        scene->PointerDown(aw * 0.5f, ah * 0.5f);
        scene->PointerUp(aw * 0.5f, ah * 0.5f);
        scene->AdvanceAndApply(step);
        context.BeginFrame(Width, Height, 0xff000000u);
        context.GetRenderer().Save();
        context.GetRenderer().Transform(view);
        scene->Draw(context.GetRenderer());
        context.GetRenderer().Restore();
        context.EndFrame();
    }
    return 0;
}
