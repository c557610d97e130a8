#pragma once
// AlignedRow: a control laid out as one row of a label column, a track and a value column (a
// slider with its edit box, a hue slider with its colour bar). Rows that stand one under the
// other line up when they share the widths of both columns: LineUpRows gives every row that has
// a label column the widest label column and the widest value column among them, so that their
// tracks start and end at the same x. Rows whose label stands above the track keep their own
// widths. GUI thread only.

#include <vector>

class QWidget;

class AlignedRow {
public:
    virtual ~AlignedRow() = default;

    // The label column's width, its margin included; 0 when the label stands above the track.
    virtual int LabelColumnWidth() const = 0;
    virtual void SetLabelColumnWidth(int width) = 0;
    // The width of what follows the track and its spacing.
    virtual int ValueColumnWidth() const = 0;
    virtual void SetValueColumnWidth(int width) = 0;
};

void LineUpRows(const std::vector<AlignedRow*>& rows);

// LineUpRows over the rows below `root` (itself excluded), one run per parent widget: the rows
// of one section or group box line up with each other.
void LineUpChildRows(QWidget* root);
