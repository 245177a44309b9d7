/*
 * Draws one frame of either story with cairo and hands it back as packed RGB bytes. DrawFrame
 * turns the frame number into a time from 0 to 1, and Intro or Outro paints that moment from back
 * to front: sky, stars, island, ship, words. The scenes are built from windows of that time, which
 * Ease and Clamp01 turn into fades and motion along CrashPath or FlightPath. No state is kept
 * between calls, so frames can be drawn in any order and the same arguments give the same picture.
 */
#include "StoryFrames.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace StoryFrames
{
namespace
{

// Every picture is laid out on a 640 x 360 canvas and scaled to the clip's size.
constexpr double CanvasWidth = 640.0;
constexpr double CanvasHeight = 360.0;

// Channels run from 0 to 1, the range cairo takes, not 0 to 255.
struct Colour
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// 0 before `from`, 1 after `to`, eased between.
double Ease(double t, double from, double to)
{
    // `from` must be less than `to`, since equal values would divide by zero. For a fade from 0.3
    // to 0.4, t = 0.325 gives x = 0.25 and a result of about 0.16.
    const double x = Clamp01((t - from) / (to - from));
    return x * x * (3.0 - 2.0 * x);
}

double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

void SetColour(cairo_t* cr, const Colour& c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Only adds the path; the caller fills it. The unit circle is stretched by the matrix, and the
// path survives cairo_restore because cairo does not save it with the state. Both radii must be
// non-zero, or the matrix cannot be inverted and the context goes into an error state.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * std::numbers::pi);
    cairo_restore(cr);
}

void Sky(cairo_t* cr, const Colour& top, const Colour& bottom)
{
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0.0, 0.0, 0.0, CanvasHeight);
    cairo_pattern_add_color_stop_rgb(gradient, 0.0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1.0, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    // The context holds its own reference to the gradient once it is the source, so this releases
    // only ours.
    cairo_pattern_destroy(gradient);
}

// Fixed stars from a small hash, each twinkling at its own pace.
void Stars(cairo_t* cr, double time, double alpha)
{
    // The seed starts afresh on each call, which keeps the stars in the same places from frame to
    // frame. It must not be zero, because shifts and xors would then give zero for ever.
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < 70; ++i)
    {
        const auto next = [&h]
        {
            h ^= h << 13;
            h ^= h >> 17;
            h ^= h << 5;
            return static_cast<double>(h % 10000u) / 10000.0;
        };
        // Each star takes four draws in this order: x, y, size and twinkle phase. Adding or moving
        // a draw rearranges the sky. The factor 0.7 keeps stars above y = 252.
        const double x = next() * CanvasWidth;
        const double y = next() * CanvasHeight * 0.7;
        const double size = 0.6 + next() * 1.2;
        // Swings between 0.2 and 1.0, so a star dims but does not go out.
        const double twinkle = 0.6 + 0.4 * std::sin(time * 9.0 + next() * 6.0);
        cairo_set_source_rgba(cr, 1.0, 1.0, 0.95, alpha * twinkle);
        cairo_arc(cr, x, y, size, 0.0, 2.0 * std::numbers::pi);
        cairo_fill(cr);
    }
}

// The island: a grass hill on the sea's horizon, with a sandy shore.
void Island(cairo_t* cr, const Colour& sea, const Colour& grass)
{
    SetColour(cr, sea);
    cairo_rectangle(cr, 0.0, 300.0, CanvasWidth, CanvasHeight - 300.0);
    cairo_fill(cr);
    SetColour(cr, {0.93, 0.84, 0.62});
    // The sand spans y 288 to 348, overlapping the sea's edge at 300. The grass goes on last and
    // hides its upper middle, leaving a rim of shore.
    Ellipse(cr, 380.0, 318.0, 250.0, 30.0);
    cairo_fill(cr);
    SetColour(cr, grass);
    cairo_move_to(cr, 150.0, 318.0);
    cairo_curve_to(cr, 220.0, 250.0, 330.0, 236.0, 420.0, 248.0);
    cairo_curve_to(cr, 520.0, 262.0, 590.0, 290.0, 610.0, 318.0);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The ship seen from the side, nose along +x, centred on the origin: hull, canopy, swept wing, tail fin and
// engine.
void Ship(cairo_t* cr, double x, double y, double angle, double scale, bool legs = false)
{
    // Parts are painted from back to front in the ship's own units, with y pointing down. The nose
    // tip is at x = 48 and the engine's rear edge at x = -44; callers place the flame by these
    // numbers.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    if (legs)
    {
        SetColour(cr, {0.35, 0.38, 0.45});
        cairo_set_line_width(cr, 2.5);
        for (const double lx : {-18.0, 20.0})
        {
            cairo_move_to(cr, lx, 6.0);
            // The feet splay outwards and end 18 units below the centre. With the ship at y = 232
            // on the pad, that is 250, the pad's top edge.
            cairo_line_to(cr, lx * 1.2, 18.0);
        }
        cairo_stroke(cr);
    }
    SetColour(cr, {0.35, 0.38, 0.45});
    cairo_move_to(cr, -30.0, -6.0);
    cairo_line_to(cr, -40.0, -24.0);
    cairo_line_to(cr, -30.0, -24.0);
    cairo_line_to(cr, -14.0, -6.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    SetColour(cr, {0.55, 0.58, 0.64});
    cairo_rectangle(cr, -44.0, -5.0, 12.0, 10.0);
    cairo_fill(cr);
    SetColour(cr, {0.95, 0.96, 0.98});
    Ellipse(cr, 0.0, 0.0, 36.0, 10.0);
    cairo_fill(cr);
    cairo_move_to(cr, 30.0, -5.0);
    cairo_line_to(cr, 48.0, 0.0);
    cairo_line_to(cr, 30.0, 5.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    SetColour(cr, {0.62, 0.86, 0.95});
    Ellipse(cr, 14.0, -7.0, 11.0, 5.0);
    cairo_fill(cr);
    SetColour(cr, {0.45, 0.48, 0.55});
    cairo_move_to(cr, -16.0, 2.0);
    cairo_line_to(cr, 8.0, 2.0);
    cairo_line_to(cr, -22.0, 12.0);
    cairo_line_to(cr, -30.0, 12.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A flame behind a point, pointing away along `angle`, flickering with the frame.
void Flame(cairo_t* cr, double x, double y, double angle, double length, int frameIndex)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    // Varies the length between 70% and 100%. The gradient and the tip below share the factor, so
    // the flame always fades out exactly at its point.
    const double flicker = 0.85 + 0.15 * std::sin(frameIndex * 2.7);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0.0, 0.0, -length * flicker, 0.0);
    cairo_pattern_add_color_stop_rgba(gradient, 0.0, 1.0, 0.95, 0.6, 1.0);
    cairo_pattern_add_color_stop_rgba(gradient, 0.5, 1.0, 0.55, 0.1, 0.9);
    cairo_pattern_add_color_stop_rgba(gradient, 1.0, 0.9, 0.2, 0.05, 0.0);
    cairo_set_source(cr, gradient);
    cairo_move_to(cr, 0.0, -6.0);
    cairo_line_to(cr, -length * flicker, 0.0);
    cairo_line_to(cr, 0.0, 6.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    cairo_restore(cr);
}

void Text(cairo_t* cr, const char* text, double size, double centreX, double baseline, const Colour& colour,
          double alpha, bool bold)
{
    // Ease gives exactly 0 outside its window, so hidden words skip the font work.
    if (alpha <= 0.0)
    {
        return;
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // Centres the inked width, not the advance: x_bearing is the gap between the origin and the
    // first ink. Ink 100 wide with a bearing of 4, centred on 320, starts from x = 266.
    cairo_move_to(cr, centreX - extents.width / 2.0 - extents.x_bearing, baseline);
    SetColour(cr, colour, alpha);
    cairo_show_text(cr, text);
}

// Where the falling ship is at time t of the crash (0 at the top left, 1 at the impact on the hill).
void CrashPath(double t, double& x, double& y)
{
    x = Mix(-60.0, 405.0, t);
    // The weights add up to 1, so the path ends exactly at y = 250, while the squared part makes
    // the fall steepen. Halfway, y has covered 0.35 of the drop and is at 107, with x at 172.5.
    y = Mix(30.0, 250.0, t * t * 0.6 + t * 0.4);
}

void Intro(cairo_t* cr, double t, int frameIndex)
{
    Sky(cr, {0.03, 0.05, 0.16}, {0.16, 0.22, 0.42});
    Stars(cr, t * 3.0, 1.0);

    // The title card, then the crash.
    const double title = Ease(t, -0.1, 0.08) * (1.0 - Ease(t, 0.3, 0.38));
    Text(cr, "Pellow", 84.0, CanvasWidth / 2.0, 175.0, {1.0, 0.83, 0.35}, title, true);
    Text(cr, "A long way from home", 22.0, CanvasWidth / 2.0, 215.0, {0.75, 0.82, 0.95}, title, false);

    const double scene = Ease(t, 0.3, 0.4);
    if (scene <= 0.0)
    {
        return;
    }
    // The scene is drawn opaque into a group and faded as one picture. Fading each shape by itself
    // would let the sea and sand show through the grass. The early return above comes before the
    // push, so each push meets its pop.
    cairo_push_group(cr);
    Island(cr, {0.08, 0.16, 0.32}, {0.2, 0.45, 0.28});
    constexpr double FallStart = 0.36;
    constexpr double Impact = 0.78;
    const double fall = Clamp01((t - FallStart) / (Impact - FallStart));
    double x = 0.0;
    double y = 0.0;
    // Smoke left along the way, thinning out behind the ship.
    for (int i = 14; i >= 1; --i)
    {
        // Puffs sit at fixed steps back along the path, oldest first so that fresh smoke lies on
        // top. At fall = 0.2, puffs 14 to 6 would lie before the start and are skipped; puff 5 is
        // at 0.025. After the impact `fall` stays at 1 and the trail hangs still.
        const double back = fall - i * 0.035;
        if (back <= 0.0)
        {
            continue;
        }
        CrashPath(back, x, y);
        const double age = i / 14.0;
        cairo_set_source_rgba(cr, 0.55, 0.55, 0.6, 0.55 * (1.0 - age));
        cairo_arc(cr, x, y - age * 10.0, 5.0 + age * 14.0, 0.0, 2.0 * std::numbers::pi);
        cairo_fill(cr);
    }
    if (t < Impact)
    {
        double ahead = 0.0;
        double aheadY = 0.0;
        CrashPath(fall, x, y);
        // The heading comes from a point slightly further along the path. It is capped at 1 so the
        // ship does not aim beyond the impact; `fall` is below 1 in this branch, so the two points
        // differ.
        CrashPath(std::min(fall + 0.02, 1.0), ahead, aheadY);
        const double angle = std::atan2(aheadY - y, ahead - x);
        // The flame is drawn first so the hull covers its root, and it follows the path while the
        // ship rocks up to 0.25 radians around it.
        Flame(cr, x - 40.0 * std::cos(angle), y - 40.0 * std::sin(angle), angle, 34.0, frameIndex);
        Ship(cr, x, y, angle + 0.25 * std::sin(frameIndex * 0.9), 1.0);
    }
    else
    {
        // The wreck on its back in the hill, a flash and the smoke rising from it.
        const double after = Clamp01((t - Impact) / (1.0 - Impact));
        CrashPath(1.0, x, y);
        Ship(cr, x + 6.0, y + 4.0, std::numbers::pi + 0.5, 1.0);
        // Gone by the middle of the aftermath, though the circle below keeps growing.
        const double flash = 1.0 - Ease(after, 0.0, 0.5);
        cairo_set_source_rgba(cr, 1.0, 0.85, 0.5, 0.85 * flash);
        cairo_arc(cr, x, y, 20.0 + after * 120.0, 0.0, 2.0 * std::numbers::pi);
        cairo_fill(cr);
        for (int i = 0; i < 6; ++i)
        {
            // Puffs one above the other, each rising and swelling as it drifts with the wind.
            const double height = 12.0 + i * 16.0 + after * 40.0;
            const double drift = std::sin(i * 1.3 + after * 3.0) * 6.0 + height * 0.15;
            // Each puff starts 0.05 later than the one beneath it, so the column builds upwards;
            // the last is fully in at 0.55.
            cairo_set_source_rgba(cr, 0.4, 0.4, 0.45, 0.6 * Ease(after, 0.05 * i, 0.3 + 0.05 * i));
            cairo_arc(cr, x + drift, y - height, 7.0 + i * 2.0 + after * 6.0, 0.0, 2.0 * std::numbers::pi);
            cairo_fill(cr);
        }
        Text(cr, "Crashed. The crew is scattered.", 22.0, CanvasWidth / 2.0, 60.0, {1.0, 1.0, 1.0},
             Ease(after, 0.2, 0.5), false);
    }
    cairo_pop_group_to_source(cr);
    // The group is transparent where nothing was drawn, so the sky and stars beneath stay visible.
    cairo_paint_with_alpha(cr, scene);
}

// Where the ship is at time t of its flight (0 on the pad, 1 at the planet).
void FlightPath(double t, double& x, double& y)
{
    // Squaring t makes the ship climb almost straight up first and then bend right. Halfway it is
    // at (384.5, 155), and it ends inside the planet's disc, centred on (560, 70).
    x = Mix(330.0, 548.0, t * t);
    y = Mix(232.0, 78.0, t);
}

void Outro(cairo_t* cr, double t, int frameIndex)
{
    Sky(cr, {0.22, 0.3, 0.6}, {0.98, 0.7, 0.45});
    Stars(cr, t * 3.0, 0.35);
    // The sun on the horizon and home, the blue planet, up in the sky.
    cairo_set_source_rgba(cr, 1.0, 0.9, 0.6, 0.9);
    cairo_arc(cr, 120.0, 300.0, 40.0, 0.0, 2.0 * std::numbers::pi);
    cairo_fill(cr);
    SetColour(cr, {0.26, 0.52, 0.9});
    cairo_arc(cr, 560.0, 70.0, 34.0, 0.0, 2.0 * std::numbers::pi);
    cairo_fill(cr);
    SetColour(cr, {0.3, 0.7, 0.4});
    Ellipse(cr, 550.0, 60.0, 12.0, 8.0);
    cairo_fill(cr);
    Ellipse(cr, 572.0, 82.0, 9.0, 6.0);
    cairo_fill(cr);
    Island(cr, {0.25, 0.4, 0.62}, {0.3, 0.58, 0.32});
    // The pad on the hilltop.
    SetColour(cr, {0.75, 0.75, 0.78});
    cairo_rectangle(cr, 300.0, 250.0, 60.0, 5.0);
    cairo_fill(cr);

    constexpr double LiftOff = 0.22;
    constexpr double Arrival = 0.78;
    const double flight = Clamp01((t - LiftOff) / (Arrival - LiftOff));
    double x = 0.0;
    double y = 0.0;
    FlightPath(flight, x, y);
    // Shrinks the ship to suggest distance; halfway through the flight the scale is 0.575.
    const double scale = Mix(1.0, 0.15, Ease(flight, 0.0, 1.0));
    if (flight <= 0.0)
    {
        // Ready on its legs, the engine warming up.
        Ship(cr, x, y, 0.0, 1.0, true);
        Flame(cr, x - 44.0, y, 0.0, 10.0 * Ease(t, 0.1, LiftOff), frameIndex);
    }
    else if (t < Arrival)
    {
        double ahead = 0.0;
        double aheadY = 0.0;
        FlightPath(std::min(flight + 0.02, 1.0), ahead, aheadY);
        // The path starts out nearly vertical, so the angle is eased in over the first 0.3 of the
        // flight. Without that the ship would jump from level on the pad to nose up in one frame.
        // From Arrival on, no ship is drawn.
        const double angle = std::atan2(aheadY - y, ahead - x) * Ease(flight, 0.0, 0.3);
        Flame(cr, x - 40.0 * scale * std::cos(angle), y - 40.0 * scale * std::sin(angle), angle, 40.0 * scale,
              frameIndex);
        Ship(cr, x, y, angle, scale);
    }
    const double words = Ease(t, 0.6, 0.75);
    Text(cr, "The crew is home.", 40.0, CanvasWidth / 2.0, 170.0, {1.0, 1.0, 1.0}, words, true);
    Text(cr, "Thanks for playing Pellow", 20.0, CanvasWidth / 2.0, 205.0, {1.0, 0.95, 0.85}, words, false);
}

}  // namespace

void DrawFrame(Story story, std::vector<std::uint8_t>& rgb, int width, int height, int frameIndex,
               int frameCount)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // At 640 x 360 this is one to one. The axes scale separately, so a clip of another shape
    // stretches the picture.
    cairo_scale(cr, width / CanvasWidth, height / CanvasHeight);
    // Dividing by frameCount - 1 puts the last frame exactly at 1: frame 89 of 90. A single-frame
    // clip would divide by zero, so it shows the start.
    const double t = frameCount > 1 ? static_cast<double>(frameIndex) / (frameCount - 1) : 0.0;
    if (story == Story::Intro)
    {
        Intro(cr, t, frameIndex);
    }
    else
    {
        Outro(cr, t, frameIndex);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, as drawing may still be pending.
    cairo_surface_flush(surface);

    // Cairo keeps a pixel as one native 32-bit word, 0xXXRRGGBB.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The casts come before the multiplication so the size is not worked out in int. A 640 x 360
    // frame takes 691200 bytes.
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
    {
        // Rows are found by cairo's stride, in bytes, which need not follow from the width.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
        {
            const std::uint32_t pixel = row[x];
            // Shifting the whole word gives the same result on either byte order, and the casts
            // drop the higher bits: 0xFF102030 becomes 0x10, 0x20, 0x30.
            rgb[i++] = static_cast<std::uint8_t>(pixel >> 16);
            rgb[i++] = static_cast<std::uint8_t>(pixel >> 8);
            rgb[i++] = static_cast<std::uint8_t>(pixel);
        }
    }
    // Comes after the copy because `data` points into memory the surface owns.
    cairo_surface_destroy(surface);
}

}  // namespace StoryFrames
