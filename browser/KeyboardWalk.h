#pragma once
// The order in which the arrow keys walk the preset browser, over a plain list of the presets
// in display order (categories by lower-cased text, then names), so the rules can be checked on
// their own. An entry is visible when both its thumbnail and its category are; an index of -1
// means "nothing selected" or "no target".

#include <vector>

struct WalkEntry {
    int category = 0;  // presets of one category share the number
    bool visible = true;
    int column = -1;  // the thumbnail's column in its grid's last layout; -1 when hidden
};

// Right: the first visible entry after `selected`, wrapping to the start. -1 when no entry is
// visible at all; `selected` itself when it is the only visible one.
int WalkNext(const std::vector<WalkEntry>& entries, int selected);
// Left: the mirror image; -1 when no entry is visible.
int WalkPrevious(const std::vector<WalkEntry>& entries, int selected);

// Down: the entry straight below in `column` of the same category; failing that the first entry
// in that column of the next category that shows something, else that category's last entry;
// a second pass from the top when the first finds nothing. -1 when there is no target.
int WalkDown(const std::vector<WalkEntry>& entries, int selected, int column);
// Up: the mirror image of WalkDown.
int WalkUp(const std::vector<WalkEntry>& entries, int selected, int column);
