#include "preview/ColorSwatch.h"

#include "services/PreferencesDialog.h"

void MakeColorSwatch(QBrush& brush) {
    PreferencesDialog::MakeColorSwatch(brush);
}
