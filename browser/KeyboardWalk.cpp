/*
 * Finds the target of an arrow key as an index into the flat list, keeping nothing between calls.
 * The horizontal walks scan from beside the selection to the end of the list, then the whole list.
 * The vertical ones share Vertical, which runs VerticalWalk from beside the selection and, if that
 * finds nothing, once more from the list's starting end. A selection outside the list counts as
 * none.
 */
#include "browser/KeyboardWalk.h"

#include <cstddef>

namespace {

using Entries = std::vector<WalkEntry>;

int Size(const Entries& entries) {
    return static_cast<int>(entries.size());
}

// One vertical walk from `from` in steps of `step` (+1 down, -1 up). An entry in another
// category than the selected one is a target for now; the walk stops at the edge of that
// category unless an entry in the wanted column comes first.
int VerticalWalk(const Entries& entries, int from, int step, int selectedCategory,
                 bool hasSelection, int column) {
    int target = -1;
    for (int i = from; i >= 0 && i < Size(entries); i += step) {
        const WalkEntry& entry = entries[static_cast<std::size_t>(i)];
        if (!entry.visible) {
            continue;
        }
        if (entry.column == column) {
            return i;
        }
        // With columns 0 1 2 in one category and 0 1 in the next, going down from index 2 passes
        // index 3 and returns 4, the last entry before the edge.
        if (!hasSelection || entry.category != selectedCategory) {
            target = i;
            const int next = i + step;
            if (next < 0 || next >= Size(entries) ||
                entries[static_cast<std::size_t>(next)].category != entry.category) {
                return target;
            }
        }
    }
    return target;
}

int Vertical(const Entries& entries, int selected, int column, int step) {
    const bool hasSelection = selected >= 0 && selected < Size(entries);
    const int category = hasSelection ? entries[static_cast<std::size_t>(selected)].category : 0;
    const int first = step > 0 ? 0 : Size(entries) - 1;
    const int from = hasSelection ? selected + step : first;
    const int target = VerticalWalk(entries, from, step, category, hasSelection, column);
    if (target >= 0) {
        return target;
    }
    // This pass can meet the selected entry itself: in a lone category with a single row it
    // returns the selection, which then stays put.
    return VerticalWalk(entries, first, step, category, hasSelection, column);
}

}  // namespace

int WalkNext(const Entries& entries, int selected) {
    const int start = selected >= 0 && selected < Size(entries) ? selected + 1 : 0;
    for (int i = start; i < Size(entries); ++i) {
        if (entries[static_cast<std::size_t>(i)].visible) {
            return i;
        }
    }
    // Runs over the whole list, not just up to the selection, so a sole visible entry finds itself
    // again.
    for (int i = 0; i < Size(entries); ++i) {
        if (entries[static_cast<std::size_t>(i)].visible) {
            return i;
        }
    }
    return -1;
}

int WalkPrevious(const Entries& entries, int selected) {
    const int start = selected >= 0 && selected < Size(entries) ? selected - 1 : Size(entries) - 1;
    for (int i = start; i >= 0; --i) {
        if (entries[static_cast<std::size_t>(i)].visible) {
            return i;
        }
    }
    for (int i = Size(entries) - 1; i >= 0; --i) {
        if (entries[static_cast<std::size_t>(i)].visible) {
            return i;
        }
    }
    return -1;
}

int WalkDown(const Entries& entries, int selected, int column) {
    return Vertical(entries, selected, column, +1);
}

int WalkUp(const Entries& entries, int selected, int column) {
    return Vertical(entries, selected, column, -1);
}
