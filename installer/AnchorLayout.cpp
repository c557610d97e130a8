/*
 * Works out a child widget's rectangle from its parent's size and moves the widget there.
 * AnchoredRect applies one rule to each axis in turn, and ApplyAnchorLayout feeds it the widget's
 * present size. Two opposite anchors stretch the child; otherwise it keeps that size, so it must
 * be sized before it is laid out.
 */
#include "installer/AnchorLayout.h"

#include <QWidget>
#include <algorithm>

namespace installer {

// The distances run left, right, top, bottom but the flags run top, left, right, bottom; the
// compiler accepts swapped arguments silently.
AnchorLayout MakeAnchorLayout(int left, int right, int top, int bottom, bool anchorTop,
                              bool anchorLeft, bool anchorRight, bool anchorBottom,
                              bool centreHorizontally) {
    AnchorLayout layout;
    layout.left = left;
    layout.right = right;
    layout.top = top;
    layout.bottom = bottom;
    layout.anchoredTop = anchorTop;
    layout.anchoredLeft = anchorLeft;
    layout.anchoredRight = anchorRight;
    layout.anchoredBottom = anchorBottom;
    layout.centredHorizontally = centreHorizontally;
    return layout;
}

namespace {

// One axis: the near and far edges from the anchors, else centred.
void Edges(bool anchoredNear, bool anchoredFar, int nearDistance, int farDistance, int extent,
           int current, int& nearEdge, int& farEdge) {
    if (anchoredNear && anchoredFar) {
        nearEdge = nearDistance;
        farEdge = extent - farDistance;
    } else if (anchoredNear) {
        nearEdge = nearDistance;
        farEdge = nearDistance + current;
    } else if (anchoredFar) {
        farEdge = extent - farDistance;
        nearEdge = farEdge - current;
    } else {
        // The shift rounds down for negative values too: extent 100 and current 103 give edges -2
        // and 101, which AnchoredRect turns into position 0 with size 103.
        nearEdge = (extent - current) >> 1;
        farEdge = nearEdge + current;
    }
}

}  // namespace

AnchorRect AnchoredRect(const AnchorLayout& layout, int width, int height, int currentWidth,
                        int currentHeight) {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Edges(layout.anchoredLeft, layout.anchoredRight, layout.left, layout.right, width, currentWidth,
          left, right);
    Edges(layout.anchoredTop, layout.anchoredBottom, layout.top, layout.bottom, height,
          currentHeight, top, bottom);
    return {std::max(left, 0), std::max(top, 0), right - left, bottom - top};
}

void ApplyAnchorLayout(const AnchorLayout& layout, QWidget* widget, int width, int height) {
    if (widget == nullptr) {
        return;
    }
    const AnchorRect rect = AnchoredRect(layout, width, height, widget->width(), widget->height());
    // Two anchors in a narrow parent can cross: width 10 with distances 7 and 7 gives 3 - 7 = -4,
    // set as 0.
    widget->setGeometry(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
}

}  // namespace installer
