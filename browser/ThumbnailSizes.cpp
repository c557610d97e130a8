/*
 * Turns an image's proportions into a base size, a least box, a grid scale and finally whole
 * pixels.
 */
#include "browser/ThumbnailSizes.h"

#include <algorithm>
#include <cmath>

QSizeF BaseThumbnailSize(double width, double height) {
    // Written as negated comparisons so that NaN also fails; a plain <= 0 test would let it
    // through.
    if (!(width > 0.0) || !(height > 0.0)) {
        width = 500.0;
        height = 500.0;
    }
    const double ratio = width / height;
    // An 800 x 200 image has ratio 4 and enters through width > height, giving 80 x 20.
    if ((ratio >= 0.5 && ratio <= 2.0) || width > height) {
        return {kThumbBaseWidth, height * kThumbBaseWidth / width};
    }
    return {width * kThumbBaseHeight / height, kThumbBaseHeight};
}

QSizeF ThumbnailBox(QSizeF base) {
    return {std::max(kThumbMinBoxWidth, base.width()), std::max(kThumbMinBoxHeight, base.height())};
}

float GridScale(int gridWidth, int columns, double boxWidth) {
    const float perColumn =
        static_cast<float>((gridWidth - kThumbGap) - kThumbGap * (columns + 1)) /
        static_cast<float>(columns);
    return static_cast<float>(static_cast<double>(perColumn) / boxWidth);
}

int PixelExtent(double length) {
    const long rounded = std::lround(length);
    return rounded == 0 ? 1 : static_cast<int>(rounded);
}
