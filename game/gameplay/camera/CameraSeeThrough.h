#pragma once
#include <array>
#include <cstddef>

class Actor;

// The static things that stand between the camera and the player without pulling the camera in (posts and
// tree trunks, and whatever stands lower than the camera's line and hides the body): they are drawn as a
// screen door instead, fading to it and back to whole. Holds at most Capacity things at a time; one more
// stays whole.
class CameraSeeThrough
{
public:
    static constexpr std::size_t Capacity = 8;
    // The share of a see-through thing's pixels that is drawn: enough to show its shape, few enough to show
    // the player through it.
    static constexpr float Opacity = 0.35f;
    // From whole to see-through or back, in seconds of camera updates.
    static constexpr float FadeSeconds = 0.2f;

    // An update names again every thing that is in the way: Begin lets every listed thing go, Hold keeps
    // (or adds) one, End fades them and forgets the ones that are whole again.
    void Begin();
    void Hold(const Actor* actor);
    void End(float deltaSeconds);
    // Every listed thing fades back to whole (the camera is not the orbit camera, or nothing follows).
    void LetGo(float deltaSeconds);

    // 1 for anything not listed.
    float OpacityOf(const Actor* actor) const;
    std::size_t Count() const { return myCount; }

private:
    struct Entry
    {
        const Actor* actor = nullptr;
        float opacity = 1.0f;
        bool held = false;
    };
    std::array<Entry, Capacity> myEntries{};
    std::size_t myCount = 0;
};
