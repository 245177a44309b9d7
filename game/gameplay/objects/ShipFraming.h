#pragma once
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "game/gameplay/InterfacePanels.h"

class DrawnShape;

// The camera's pose while the ship speaks: broadside, from the side the camera is on, this far up, and no
// further out than it takes for everything the ship draws to stand in the picture, with a rim to spare,
// above the dialogue's panel and clear of the HUD's; its middle a little above the picture's middle (the
// dialogue takes the lower part). Seen end on, a hull close enough to fill the picture would leave its
// wings out of it.
class ShipFraming
{
public:
    using Vec3 = CommonUtilities::Vector3<float>;
    using Mat = CommonUtilities::Matrix4x4<float>;

    // Radians up (26 degrees): high enough to see the wings.
    static constexpr float Elevation = 0.45f;
    // The rim kept free round the ship, as a share of the picture's half width and half height: at the
    // picture's edges and round the HUD's panel.
    static constexpr float Rim = 0.04f;
    // The ship's middle stands this far down the picture.
    static constexpr float MiddleHeight = 0.4f;

    // The picture's half width and half height at unit depth, as the camera's projection has them, and the
    // interface's panels over it.
    ShipFraming(const DrawnShape& ship, float tanHalfWidth, float tanHalfHeight,
                const InterfacePanels& panels);

    Mat PoseFrom(const Vec3& eye) const;

private:
    // Every point the ship draws lies in front of the camera and, in the picture, within the rim of its
    // sides and top and above the dialogue's panel, and no triangle reaches into the HUD's panel or its rim.
    bool Fits(const Vec3& eye, const Vec3& forward) const;

    const DrawnShape& ship;
    float tanHalfWidth;
    float tanHalfHeight;
    InterfacePanels panels;
    mutable std::vector<float> across;  // each point's place in the picture, reused by every fit
    mutable std::vector<float> down;
};
