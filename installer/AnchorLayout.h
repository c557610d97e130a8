#pragma once
// Where a child widget sits inside its parent: edges measured from the parent's edges, used for
// the sides it is anchored to; without an anchor on an axis the child is centred on it. Sizes in
// pixels; the rule is applied whenever the parent's size changes.

class QWidget;

namespace installer {

struct AnchorLayout {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool anchoredTop = false;
    bool anchoredLeft = false;
    bool anchoredRight = false;
    bool anchoredBottom = false;
    bool centredVertically = false;
    bool centredHorizontally = false;
};

// A layout with the given edges, anchored to the sides that are true.
AnchorLayout MakeAnchorLayout(int left, int right, int top, int bottom, bool anchorTop,
                              bool anchorLeft, bool anchorRight, bool anchorBottom,
                              bool centreHorizontally = false);

struct AnchorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const AnchorRect&) const = default;
};

// The place of a child of `currentWidth` x `currentHeight` inside a parent of `width` x
// `height`: a negative left or top edge is placed at 0 while the size stays that of the
// unclamped edges.
AnchorRect AnchoredRect(const AnchorLayout& layout, int width, int height, int currentWidth,
                        int currentHeight);
void ApplyAnchorLayout(const AnchorLayout& layout, QWidget* widget, int width, int height);

}  // namespace installer
