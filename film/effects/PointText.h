#pragma once
// A point of the picture written as text, as the vignette centre and the texture centre store
// it: fractions of the output's width and height.

#include <QString>

struct PointText {
    float x = 0.5f;
    float y = 0.5f;
};

// Two numbers separated by one or more spaces ("0.5 0.5"); an empty text or any other number of
// parts gives (0.5, 0.5); a part that is no number reads as 0.
PointText ParsePointText(const QString& text);
