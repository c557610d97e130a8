/*
 * Finds the rows below a widget, groups them by parent and levels the column widths of each group
 * in two passes, first measuring, then setting.
 */
#include "controls/AlignedRow.h"

#include <QMap>
#include <QWidget>
#include <algorithm>

void LineUpRows(const std::vector<AlignedRow*>& rows) {
    int label = 0;
    int value = 0;
    // Label widths 60, 0 and 80 become 80, 0 and 80; the row with 0 counts towards neither
    // maximum.
    for (const AlignedRow* row : rows) {
        if (row->LabelColumnWidth() > 0) {
            label = std::max(label, row->LabelColumnWidth());
            value = std::max(value, row->ValueColumnWidth());
        }
    }
    for (AlignedRow* row : rows) {
        if (row->LabelColumnWidth() > 0) {
            row->SetLabelColumnWidth(label);
            row->SetValueColumnWidth(value);
        }
    }
}

void LineUpChildRows(QWidget* root) {
    QMap<QWidget*, std::vector<AlignedRow*>> runs;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // AlignedRow is not a QObject, so only dynamic_cast can find it here.
        if (auto* row = dynamic_cast<AlignedRow*>(widget)) {
            runs[widget->parentWidget()].push_back(row);
        }
    }
    for (const std::vector<AlignedRow*>& run : std::as_const(runs)) {
        LineUpRows(run);
    }
}
