#pragma once
// PreferencesDialog: the modal dialog of the user's preferences. For now it
// carries the one operation the preview and the navigator need without a
// dialog object: the brush for areas that hold no image.
// GUI thread only.

#include <QDialog>

class QBrush;

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    // Sets the brush from "FilterDialog"/"Preview Matte": 0 a checkerboard
    // texture of 2s x 2s pixels (s = "Preview Checkerboard Size", bounded to
    // 2..30) in colour 1 with the top-right and bottom-left squares in
    // colour 2; 1 black, 2 Qt's gray, 3 white; 4 the opaque custom colour;
    // any other value leaves the brush as it was.
    static void MakeColorSwatch(QBrush& brush);
};
