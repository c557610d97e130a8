#pragma once
// A focus section as the editor window builds it, without the window: a preset group over the
// real focus controls, and a small host that stands in for the window (it stores every reported
// value in the current setting and marks it modified, counts undo steps and title refreshes, and
// raises its undo flag while it replays a step).

#include <QList>
#include <QStringList>
#include <memory>

#include "../presets/PresetTestSupport.h"
#include "controls/CheckboxControl.h"
#include "controls/SliderControl.h"
#include "model/ParameterKeys.h"
#include "sectionpresets/IPresetGroupHost.h"
#include "sectionpresets/PresetComboBox.h"
#include "sectionpresets/PresetGroupbox.h"

class QAction;
class QMenu;

class TestHost : public IPresetGroupHost {
public:
    bool undoOrRedo = false;
    int titleRefreshes = 0;
    bool UndoOrRedoInProgress() const override { return undoOrRedo; }
    void UpdateWindowTitle() override { ++titleRefreshes; }
};

inline constexpr int kDisclosureId = 1347576947;

class FocusSection {
public:
    // staged: the factory presets the build staged; otherwise an empty factory tree.
    explicit FocusSection(bool staged = true);
    ~FocusSection();

    // What the window does when a setting is loaded: every control and the group get their
    // values, then the filter context says the setting is loaded.
    void Load(const QString& reference, const ParameterSet& values);
    // Undo as the window replays a step: the flag is raised while the reference and then the
    // values are pushed.
    void Undo(const QString& reference, const ParameterSet& values);

    // The current setting's values of the focus keys.
    ParameterSet FocusValues() const;
    // The focus keys' values of a preset file.
    static ParameterSet PresetValues(const QString& path);
    QString FactoryFolder() const;
    QString UserFolder() const;

    // The preset menu's entries in menu order (submenus flattened); the menu's top level as
    // "text" entries, "[section]" for a separator's text, "<title>" for a submenu.
    QList<QAction*> Entries() const;
    QStringList TopLevel() const;
    QAction* Entry(const QString& text) const;

    ParameterSet& Current() const { return trees->Context().CurrentParameters(); }
    QString ComboText() const { return group->comboBox()->itemText(0); }

    std::unique_ptr<PresetTrees> trees;
    TestHost host;
    std::unique_ptr<PresetGroupbox> group;
    SliderControl* opacity = nullptr;
    SliderControl* radius = nullptr;
    SliderControl* lens = nullptr;
    SliderControl* amount = nullptr;
    SliderControl* sharpenRadius = nullptr;
    SliderControl* threshold = nullptr;
    CheckboxControl* brightnessOnly = nullptr;
    QList<ParameterControl*> controls;  // in order of addition
    QStringList references;             // every reference text the group reported, in order
    int undoSteps = 0;
    int memberValues = 0;  // member values the group pushed
};

// Writes a section preset file of the focus section with the given values.
void WriteFocusPreset(const QString& path, const QString& name, const QString& category,
                      const ParameterSet& values, const QString& filter = QStringLiteral("Focus"));
