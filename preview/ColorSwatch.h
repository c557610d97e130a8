#pragma once
// The brush for areas that hold no image (under transparent pixels, around the navigator's
// picture), from the preference "FilterDialog"/"Preview Matte": 0 a checkerboard of two colours,
// 1 black, 2 grey, 3 white, 4 the custom colour; any other value leaves the brush as it was.
// GUI thread.

class QBrush;

void MakeColorSwatch(QBrush& brush);
