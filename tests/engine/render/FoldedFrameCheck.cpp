/*
 * Renders one picture repeatedly through the caller's function, changing only the engine's fold
 * setting between calls. The picture without folds has to come first, because it is the yardstick
 * for the later ones: each folded picture is measured against it and then against the stored
 * reference.
 */
#include "FoldedFrameCheck.h"

#include <gtest/gtest.h>

#include "ReferenceImage.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GraphicsEngine.h"

namespace RenderTest
{

void ExpectFoldsKeepThePicture(GraphicsEngine& graphics,
                               const std::function<std::vector<std::uint8_t>()>& render, std::uint32_t width,
                               std::uint32_t height, const std::string& referenceName,
                               std::span<const FoldBound> bounds)
{
    // What the reference images allow for another machine's rounding.
    constexpr int ReferenceTolerance = 3;
    constexpr double ReferenceBadShare = 0.005;
    graphics.SetFrameFolds(FrameFold::None);
    const std::vector<std::uint8_t> separate = render();
    // Four bytes a pixel; a picture of another size ends the check before anything is compared.
    ASSERT_EQ(separate.size(), static_cast<std::size_t>(width) * height * 4);
    EXPECT_TRUE(MatchesReferenceImage(separate, width, height, referenceName));
    for (const FoldBound& bound : bounds)
    {
        SCOPED_TRACE(bound.name);
        graphics.SetFrameFolds(bound.folds);
        const std::vector<std::uint8_t> folded = render();
        const PictureDifference difference = ComparePictures(folded, separate, FoldedFrameTolerance);
        EXPECT_LE(difference.share, bound.share) << "largest difference " << difference.largest;
        EXPECT_LE(difference.shareBeyond, bound.shareBeyond) << "largest difference " << difference.largest;
        // The two allowances add up: a bound whose shareBeyond is 0.001 is given 0.005 + 0.001 =
        // 0.006 here.
        EXPECT_TRUE(MatchesOtherReferenceImage(folded, width, height, referenceName, ReferenceTolerance,
                                               ReferenceBadShare + bound.shareBeyond));
    }
    graphics.SetFrameFolds(FrameFold::All);
}

}  // namespace RenderTest
