// A HUD-sized interface (about 200 nodes, text included) stretched over a 1600 x 900 frame, one frame per
// iteration: the runtime (property writes, advance with a looping timeline and bindings, drawing through the
// frame image) against cairo drawing the same shapes with the same per-frame changes directly. The frame
// variants add the upload into the interface texture on llvmpipe (headless EGL), the direct baseline doing
// the same byte swap and texture update. The unchanged-frame case shows what an interface at rest costs
// once drawing and upload are skipped.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "HudScene.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/rive/RiveContext.h"
#include "platform/gpu/Gpu.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/PathData.h"
#include "platform/vui/RenderContext.h"
#include "platform/vui/Renderer.h"
#include "platform/vui/SceneInstance.h"
#include "platform/vui/ViewModelInstance.h"

namespace
{
using HudBench::Group;
using HudBench::Shape;

constexpr std::uint32_t Width = 1600;
constexpr std::uint32_t Height = 900;
// Both sides move by this fixed step per frame, whatever the frame really took, so the spinner
// turns at the same rate in the runtime and in the cairo drawing.
constexpr float Step = 1.0f / 60.0f;

// The per-frame changes both sides make: a counter that ticks, a bar that fills, the spinner's angle.
struct FrameValues
{
    float scrap = 0.0f;
    float progress = 0.0f;
    float seconds = 0.0f;
    // The counter and the bar come from the frame number, so they wrap around: frame 125 gives
    // scrap 5 and progress 0.25. Progress reaches 0.99 at most, never a full bar. The seconds add
    // up from call to call, so this must be called once per frame.
    void Next(std::int64_t frame)
    {
        scrap = static_cast<float>(frame % 40);
        progress = static_cast<float>(frame % 100) / 100.0f;
        seconds += Step;
    }
};

// The runtime side: the HUD file's artboard, scene and view model.
struct RuntimeHud
{
    // Imports the interface text from memory, then creates the default artboard, its scene and the
    // view model. A file that does not import ends the program, as no measurement would mean
    // anything without it.
    explicit RuntimeHud(bool animated)
    {
        const std::string text = HudBench::MakeInterfaceFile(HudBench::MakeHud(), animated);
        std::string error;
        file = Kiv::Vui::File::Import(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                      "hud.riv", &error);
        if (file == nullptr)
        {
            std::cerr << error << "\n";
            std::abort();
        }
        artboard = file->DefaultArtboard();
        scene = artboard->DefaultScene();
        instance = file->DefaultViewModelInstance(*artboard);
        // The artboard and the scene get the same instance, so one property write per value serves
        // both.
        artboard->BindViewModelInstance(instance, nullptr);
        scene->BindViewModelInstance(instance, nullptr);
        // Looked up once here, so that a frame pays for the write and not for a search by name.
        // The names must match the properties that the interface file declares.
        scrap = instance->FindProperty("scrap");
        progress = instance->FindProperty("progress");
    }

    // With null values nothing is written, but the scene still advances and draws. The scale is
    // 1600 / 800 = 2 across and 900 / 450 = 2 down, and the save and restore pair keeps it from
    // piling up over frames. Writes come before the advance and drawing after it, so that a frame
    // shows its own values.
    void Frame(Kiv::Vui::Renderer& renderer, const FrameValues* values)
    {
        if (values != nullptr)
        {
            scrap->SetNumber(values->scrap);
            progress->SetNumber(values->progress);
        }
        renderer.Save();
        renderer.Transform(
            Kiv::Vui::Transform2D::Scale(Width / HudBench::ArtboardWidth, Height / HudBench::ArtboardHeight));
        scene->AdvanceAndApply(Step);
        scene->Draw(renderer);
        renderer.Restore();
    }

    // Members are destroyed in reverse order, so this reference to the file is released after the
    // artboard, the scene and the instance made from it.
    std::shared_ptr<const Kiv::Vui::File> file;
    std::unique_ptr<Kiv::Vui::ArtboardInstance> artboard;
    std::unique_ptr<Kiv::Vui::SceneInstance> scene;
    std::shared_ptr<Kiv::Vui::ViewModelInstance> instance;
    // Not owned: both pointers come from the instance above and are used only while it is held.
    Kiv::Vui::PropertyInstance* scrap = nullptr;
    Kiv::Vui::PropertyInstance* progress = nullptr;
};

// Splits a 0xAARRGGBB colour into the 0 to 1 channels cairo takes, not premultiplied: 0x80FF0000
// becomes red 1.0 with an alpha of 128 / 255, about 0.5.
void SetSource(cairo_t* cr, std::uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// The baseline: the same shapes drawn with cairo and pango calls, layouts made once, the counter's text
// formatted and set only when it changes.
class DirectHud
{
public:
    // Prepares what does not change between frames. Each shape adds one entry to both layouts and
    // paths, whatever its kind, so that one running shape number finds either of them later.
    DirectHud() : hud(HudBench::MakeHud())
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
        cr = cairo_create(surface);
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        // Without hinting, glyphs and their advances are not rounded to whole pixels, so text laid
        // out in artboard units keeps its proportions when it is drawn at twice the size.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        for (Group& group : hud)
        {
            for (Shape& shape : group.shapes)
            {
                // Stays null for a shape that is not text; the destructor tests for that.
                layouts.push_back(nullptr);
                paths.emplace_back();
                if (shape.kind == Shape::Kind::Text)
                {
                    PangoLayout* layout = pango_layout_new(context);
                    PangoFontDescription* font = pango_font_description_new();
                    pango_font_description_set_family(font, "DejaVu Sans");
                    // Pango counts 1024 units to one drawing unit, so a size of 16 is passed as
                    // 16384. An absolute size does not depend on the screen resolution.
                    pango_font_description_set_absolute_size(font, shape.size * PANGO_SCALE);
                    pango_font_description_set_weight(font,
                                                      shape.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                    pango_layout_set_font_description(layout, font);
                    // The layout keeps its own copy of the description, so this one can go at
                    // once.
                    pango_font_description_free(font);
                    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                    // A width of -1 turns wrapping off; a wrap width of 200 is passed as 204800.
                    pango_layout_set_width(
                        layout, shape.wrapWidth > 0 ? static_cast<int>(shape.wrapWidth * PANGO_SCALE) : -1);
                    pango_layout_set_text(layout, shape.text.c_str(), -1);
                    layouts.back() = layout;
                }
                if (shape.kind == Shape::Kind::Path)
                {
                    std::string error;
                    // Parsed once, so that drawing a frame only replays the commands.
                    Kiv::Vui::ParsePathData(shape.path, 1000, paths.back(), error);
                }
            }
        }
    }

    // Releases the users before what they use: layouts before their context, the cairo context
    // before its surface. The default font map is borrowed from pango and is not released here.
    ~DirectHud()
    {
        for (PangoLayout* layout : layouts)
        {
            if (layout != nullptr)
            {
                g_object_unref(layout);
            }
        }
        g_object_unref(context);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Redraws the whole picture from the prepared layouts and paths. Shapes are visited in the
    // order the constructor saw them, which is what makes the running index valid.
    void Draw(const FrameValues& values)
    {
        cairo_save(cr);
        // The source operator replaces pixels. With cairo's default operator, painting a fully
        // transparent colour would leave the last frame in place.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_scale(cr, Width / HudBench::ArtboardWidth, Height / HudBench::ArtboardHeight);
        cairo_rectangle(cr, 0, 0, HudBench::ArtboardWidth, HudBench::ArtboardHeight);
        cairo_clip(cr);
        std::size_t index = 0;
        for (const Group& group : hud)
        {
            cairo_save(cr);
            cairo_translate(cr, group.x, group.y);
            if (group.name == "spinner")
            {
                // The remainder keeps the angle within one turn: 1.25 seconds leaves 0.25, a
                // quarter turn. As the translation comes first, the group turns about its own
                // origin.
                const double turn = std::fmod(values.seconds, static_cast<double>(HudBench::SpinnerSeconds));
                cairo_rotate(cr, turn / HudBench::SpinnerSeconds * 2.0 * std::numbers::pi);
            }
            for (const Shape& shape : group.shapes)
            {
                // The index counts on across groups and must move for shapes of every kind, or
                // later shapes would pick up the wrong layout or path.
                DrawShape(shape, index++, values);
            }
            cairo_restore(cr);
        }
        cairo_restore(cr);
        // Cairo may hold back drawing, so the surface has to be flushed before Pixels is read
        // directly.
        cairo_surface_flush(surface);
    }

    const std::uint8_t* Pixels() const { return cairo_image_surface_get_data(surface); }
    // In bytes. Rows must be stepped by this value rather than by an assumed width times four.
    int Stride() const { return cairo_image_surface_get_stride(surface); }

private:
    // Text is drawn at its position and returns early. Other shapes move the origin to their
    // corner, build a path there, then share the fill and stroke steps at the end.
    void DrawShape(const Shape& shape, std::size_t index, const FrameValues& values)
    {
        if (shape.kind == Shape::Kind::Text)
        {
            PangoLayout* layout = layouts[index];
            if (shape.name == "scrapCount")
            {
                char text[32];
                std::snprintf(text, sizeof(text), "%.0f / 40", static_cast<double>(values.scrap));
                // New text makes pango lay the string out again, so an unchanged counter skips it.
                // A scrap of 5 gives "5 / 40".
                if (counterText != text)
                {
                    counterText = text;
                    pango_layout_set_text(layout, text, -1);
                }
            }
            double x = shape.x;
            if (shape.centred)
            {
                PangoRectangle logical;
                pango_layout_get_extents(layout, nullptr, &logical);
                // For centred text x is the middle, so half the logical width is taken off: 102400
                // pango units are 100 wide and move the start 50 to the left.
                x -= static_cast<double>(logical.width) / PANGO_SCALE * 0.5;
            }
            // Brings the pango context in line with the current scale and rotation of the cairo
            // context.
            pango_cairo_update_context(cr, context);
            SetSource(cr, shape.fill);
            cairo_move_to(cr, x, shape.y);
            pango_cairo_show_layout(cr, layout);
            // Drops the current point that the move left behind, so that it cannot join the next
            // shape's path.
            cairo_new_path(cr);
            return;
        }
        cairo_save(cr);
        cairo_translate(cr, shape.x, shape.y);
        // The bar's width follows progress instead of the scene's value: 0.5 gives 118 of 236.
        const double w = shape.name == "scrapBar" ? values.progress * HudBench::BarWidth : shape.width;
        const double h = shape.height;
        switch (shape.kind)
        {
            case Shape::Kind::Rect:
            {
                // A radius above half a side would make the corners overlap. A bar at progress
                // 0.01 is 2.36 wide, so its radius is at most 1.18; at progress 0 it is 0 and the
                // plain rectangle is used.
                const double r = std::min({static_cast<double>(shape.radius), w * 0.5, h * 0.5});
                if (r <= 0)
                {
                    cairo_rectangle(cr, 0, 0, w, h);
                    break;
                }
                constexpr double Quarter = std::numbers::pi * 0.5;
                // Starts without a current point, so no line leads into the first arc. With y
                // pointing down, the arcs run from the top right corner clockwise, and cairo joins
                // them with the straight sides.
                cairo_new_sub_path(cr);
                cairo_arc(cr, w - r, r, r, -Quarter, 0);
                cairo_arc(cr, w - r, h - r, r, 0, Quarter);
                cairo_arc(cr, r, h - r, r, Quarter, 2 * Quarter);
                cairo_arc(cr, r, r, r, 2 * Quarter, 3 * Quarter);
                cairo_close_path(cr);
                break;
            }
            case Shape::Kind::Ellipse:
                // A unit circle stretched to the box. The scale is undone before the stroke, which
                // would otherwise get uneven line widths; the path keeps its shape. Both sides
                // must be above zero, as cairo rejects a scale of zero.
                cairo_save(cr);
                cairo_translate(cr, w * 0.5, h * 0.5);
                cairo_scale(cr, w * 0.5, h * 0.5);
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
                cairo_close_path(cr);
                cairo_restore(cr);
                break;
            case Shape::Kind::Path:
                for (const Kiv::Vui::PathCommand& c : paths[index])
                {
                    const float* p = c.points;
                    switch (c.op)
                    {
                        case Kiv::Vui::PathCommand::Op::MoveTo:
                            cairo_move_to(cr, p[0], p[1]);
                            break;
                        case Kiv::Vui::PathCommand::Op::LineTo:
                            cairo_line_to(cr, p[0], p[1]);
                            break;
                        case Kiv::Vui::PathCommand::Op::CurveTo:
                            // Two control points, then the end point.
                            cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                            break;
                        case Kiv::Vui::PathCommand::Op::Close:
                            cairo_close_path(cr);
                            break;
                    }
                }
                break;
            case Shape::Kind::Text:
                break;
        }
        SetSource(cr, shape.fill);
        // Keeps the path for the outline, which is drawn second and so lies over the fill. A
        // stroke colour of 0 means no outline.
        cairo_fill_preserve(cr);
        if (shape.stroke != 0)
        {
            SetSource(cr, shape.stroke);
            cairo_set_line_width(cr, shape.strokeWidth);
            cairo_stroke_preserve(cr);
        }
        // The path is not part of what cairo_restore brings back, so it has to be cleared by hand.
        cairo_new_path(cr);
        cairo_restore(cr);
    }

    std::vector<Group> hud;
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoContext* context;
    std::vector<PangoLayout*> layouts;
    std::vector<std::vector<Kiv::Vui::PathCommand>> paths;
    // The string last given to the counter's layout. The start value has to equal the scene's own
    // text, because a first value that formats to the same string is not set.
    std::string counterText = "12 / 40";
};

// A headless GL device (llvmpipe) for the upload cases; null when EGL is not available.
struct GlDevice
{
    GlDevice()
    {
        // The final 0 keeps a platform already chosen in the environment. This must run before the
        // device opens EGL.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        ok = device.InitializeHeadless(Kiv::Gpu::BackendKind::Gl, 64, 64, back, depth);
    }
    // Declared before the textures, so it is destroyed after them.
    RHIDevice device;
    Texture back;
    Texture depth;
    bool ok = false;
};

void BM_RuntimeAdvanceAndDraw(benchmark::State& state)
{
    RuntimeHud hud(true);
    Kiv::Vui::RenderContext context;
    FrameValues values;
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        values.Next(frame++);
        context.BeginFrame(Width, Height, 0);
        hud.Frame(context.GetRenderer(), &values);
        benchmark::DoNotOptimize(context.EndFrame().pixels);
    }
    state.counters["nodes"] = static_cast<double>(HudBench::NodeCount(HudBench::MakeHud()));
    // The share of frames that were really rasterised: 1 means none was skipped.
    state.counters["rasterised"] =
        static_cast<double>(context.RasterizedFrames()) / static_cast<double>(frame);
}
BENCHMARK(BM_RuntimeAdvanceAndDraw)->Unit(benchmark::kMillisecond);

void BM_CairoDirectDraw(benchmark::State& state)
{
    DirectHud hud;
    FrameValues values;
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        values.Next(frame++);
        hud.Draw(values);
        benchmark::DoNotOptimize(hud.Pixels());
    }
}
BENCHMARK(BM_CairoDirectDraw)->Unit(benchmark::kMillisecond);

void BM_RuntimeFrameWithUpload(benchmark::State& state)
{
    GlDevice gl;
    if (!gl.ok)
    {
        state.SkipWithError("no headless GL");
        return;
    }
    // Declared after the device it is initialised with, so it is destroyed first.
    Kiv::RiveContext context;
    if (!context.Initialize(&gl.device, gl.device.GetImmediateContext(), Width, Height))
    {
        state.SkipWithError("no interface render context");
        return;
    }
    RuntimeHud hud(true);
    FrameValues values;
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        values.Next(frame++);
        context.BeginFrame(Width, Height);
        hud.Frame(*context.GetRenderer(), &values);
        context.Flush();
    }
    state.counters["uploads"] = static_cast<double>(context.GetUploadCount()) / static_cast<double>(frame);
}
// Wall time, because the default CPU time covers the main thread alone and would leave out work
// done on driver threads.
BENCHMARK(BM_RuntimeFrameWithUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CairoDirectFrameWithUpload(benchmark::State& state)
{
    GlDevice gl;
    Texture texture;
    // The texture is only created once the device is known to work; either failure skips the
    // benchmark.
    if (!gl.ok || !gl.device.CreateTexture("Bench_CTX", Width, Height, 28, 40, texture))
    {
        state.SkipWithError("no headless GL");
        return;
    }
    DirectHud hud;
    FrameValues values;
    std::vector<std::uint8_t> upload(static_cast<std::size_t>(Width) * Height * 4);
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        values.Next(frame++);
        hud.Draw(values);
        for (std::uint32_t y = 0; y < Height; ++y)
        {
            // Source rows follow cairo's stride, while target rows are packed at 1600 * 4 = 6400
            // bytes, the row pitch given to the texture update below.
            const std::uint8_t* in = hud.Pixels() + static_cast<std::size_t>(y) * hud.Stride();
            std::uint8_t* out = upload.data() + static_cast<std::size_t>(y) * Width * 4;
            for (std::size_t x = 0; x < Width; ++x)
            {
                std::uint32_t pixel;
                std::memcpy(&pixel, in + x * 4, 4);
                // Swaps red and blue and leaves alpha and green in place: 0xFF112233 becomes
                // 0xFF332211.
                pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
                std::memcpy(out + x * 4, &pixel, 4);
            }
        }
        gl.device.GetImmediateContext()->UpdateSubresource(texture.resource.get(), 0, upload.data(),
                                                           Width * 4, 0);
    }
}
BENCHMARK(BM_CairoDirectFrameWithUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing changes from frame to frame (no writes, no timeline): no rasterising, no upload.
void BM_RuntimeUnchangedFrame(benchmark::State& state)
{
    GlDevice gl;
    Kiv::RiveContext context;
    if (!gl.ok || !context.Initialize(&gl.device, gl.device.GetImmediateContext(), Width, Height))
    {
        state.SkipWithError("no headless GL");
        return;
    }
    // Without the looping timeline the spinner stands still; a turning one would change the
    // picture in each frame.
    RuntimeHud hud(false);
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        context.BeginFrame(Width, Height);
        hud.Frame(*context.GetRenderer(), nullptr);
        context.Flush();
    }
    // Totals rather than shares, to be read against the frame count: a few frames drawn at the
    // start still show up among thousands.
    state.counters["uploads"] = static_cast<double>(context.GetUploadCount());
    state.counters["rasterised"] = static_cast<double>(context.GetRenderContext()->RasterizedFrames());
    state.counters["frames"] = static_cast<double>(frame);
}
BENCHMARK(BM_RuntimeUnchangedFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
