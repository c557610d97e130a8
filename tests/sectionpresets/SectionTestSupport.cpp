/*
 * Builds a focus section from real controls and plays the window around it, so tests can load,
 * change and undo settings. What a control or the group reports goes through one store step into
 * the filter context's current parameters; the group's reports are also split into reference texts
 * and a count of member values. Load and Undo work the other way: they write the current
 * parameters themselves and push the same values into the controls and the group. The remaining
 * functions read values and menu entries back or write preset files for tests to use.
 */
#include "SectionTestSupport.h"

#include <QAction>
#include <QMenu>

#include "model/SettingFile.h"

namespace {

// The keys the constructor builds controls for. FocusValues and PresetValues both walk this list,
// so their results hold the same keys and can be compared directly; a control whose key is missing
// here would drop out of those comparisons.
const QList<int> kFocusKeys{Key::CFbo, Key::CFbr, Key::CFlb, Key::CFsa,
                            Key::CFsr, Key::CFst, Key::CFsl};

}  // namespace

FocusSection::FocusSection(bool staged) : trees(std::make_unique<PresetTrees>(staged)) {
    group = std::make_unique<PresetGroupbox>(Key::PRfo, kDisclosureId, &host, QString(),
                                             QStringLiteral("Select the preset for the focus tab"),
                                             QStringLiteral("Focus"));
    // Adds a control to the group and to the controls list. The list is what the connections, Load
    // and Undo walk, so a control missing from it would neither be stored nor receive values.
    const auto slider = [this](int key, double max, bool isInt) {
        SliderSpec spec;
        spec.label = QStringLiteral("Value");
        spec.max = max;
        spec.isInt = isInt;
        spec.step = isInt ? 1.0 : 0.1;
        auto* control = new SliderControl(key, spec);
        group->AddParameterControl(control, true, true);
        controls.append(control);
        return control;
    };
    opacity = slider(Key::CFbo, 100, true);
    radius = slider(Key::CFbr, 250, false);
    lens = slider(Key::CFlb, 10, true);
    amount = slider(Key::CFsa, 500, false);
    sharpenRadius = slider(Key::CFsr, 100, false);
    threshold = slider(Key::CFst, 100, false);
    brightnessOnly = new CheckboxControl(Key::CFsl, QStringLiteral("Brightness only"), QString());
    group->AddParameterControl(brightnessOnly, true, true);
    controls.append(brightnessOnly);

    // The window's routing: every reported value is stored and marks the setting modified.
    const auto store = [this](int key, const QVariant& value) {
        Current().insert(key, value);
        Current().insert(Key::SEmo, true);
    };
    for (ParameterControl* control : controls) {
        // The group is the context object, so these connections end with it and the lambda holding
        // this is not called later.
        QObject::connect(control, &ParameterControl::ValueChanged, group.get(), store);
    }
    QObject::connect(group.get(), &PresetGroupbox::ValueChanged, group.get(),
                     [this, store](int key, const QVariant& value) {
                         // Storing comes first for both kinds of report. A PRfo value is the
                         // group's own reference text and is kept in order; any other key is a
                         // member value the group pushed, for example during a hover preview.
                         store(key, value);
                         if (key == Key::PRfo) {
                             references.append(value.toString());
                         } else {
                             ++memberValues;
                         }
                     });
    QObject::connect(group.get(), &PresetGroupbox::AddUndoStep, group.get(),
                     [this] { ++undoSteps; });
    QObject::connect(&trees->Context(), &GeneralFilter::newSettingLoaded, group.get(),
                     &PresetGroupbox::VerifyPreset);
}

FocusSection::~FocusSection() {
    // The group goes first, while the trees, the host it was given and the lists and counters its
    // connections write to still exist.
    group.reset();
    trees.reset();
}

void FocusSection::Load(const QString& reference, const ParameterSet& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        Current().insert(it.key(), it.value());
        for (ParameterControl* control : controls) {
            control->SetValueWithKey(it.key(), it.value());
        }
    }
    Current().insert(Key::PRfo, reference);
    // Lowered only after the controls have their values: one that reports a pushed value back runs
    // the store step, which raises the flag.
    Current().insert(Key::SEmo, false);
    group->SetValueWithKey(Key::PRfo, reference);
    // Comes last because it runs VerifyPreset, which needs the new reference and values in place.
    emit trees->Context().newSettingLoaded();
}

// The reference goes in before the values, the reverse of Load, and neither the modified flag nor
// the loaded signal is touched here.
void FocusSection::Undo(const QString& reference, const ParameterSet& values) {
    host.undoOrRedo = true;
    Current().insert(Key::PRfo, reference);
    group->SetValueWithKey(Key::PRfo, reference);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        Current().insert(it.key(), it.value());
        for (ParameterControl* control : controls) {
            control->SetValueWithKey(it.key(), it.value());
        }
    }
    host.undoOrRedo = false;
}

ParameterSet FocusSection::FocusValues() const {
    ParameterSet values;
    for (const int key : kFocusKeys) {
        values.insert(key, Current().value(key));
    }
    return values;
}

ParameterSet FocusSection::PresetValues(const QString& path) {
    ParameterSet file = EmptySettingsRecord();
    // A failed read fails the test but does not stop it; the values then come from whatever the
    // record holds.
    EXPECT_TRUE(ReadSettingFile(path, file)) << path.toStdString();
    ParameterSet values;
    for (const int key : kFocusKeys) {
        values.insert(key, file.value(key));
    }
    return values;
}

QString FocusSection::FactoryFolder() const {
    return trees->Context().FactorySettingsFolder() + QStringLiteral("/Focus");
}

QString FocusSection::UserFolder() const {
    return trees->Context().UserSettingsFolder() + QStringLiteral("/Focus");
}

QList<QAction*> FocusSection::Entries() const {
    return PresetComboBox::MenuEntries(group->presetMenu());
}

QStringList FocusSection::TopLevel() const {
    QStringList texts;
    for (QAction* action : group->presetMenu()->actions()) {
        if (action->menu() != nullptr) {
            texts.append(QLatin1Char('<') + action->text() + QLatin1Char('>'));
        } else if (action->isSeparator()) {
            // A separator without text is left out, so the list shows section titles but not plain
            // lines.
            if (!action->text().isEmpty()) {
                texts.append(QLatin1Char('[') + action->text() + QLatin1Char(']'));
            }
        } else {
            texts.append(action->text());
        }
    }
    return texts;
}

QAction* FocusSection::Entry(const QString& text) const {
    // The text must match exactly, and the first match in menu order wins when two entries share
    // it.
    for (QAction* action : Entries()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

void WriteFocusPreset(const QString& path, const QString& name, const QString& category,
                      const ParameterSet& values, const QString& filter) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEls, QVariantMap{{"en-us", name}});
    set.insert(Key::SElc, QVariantMap{{"en-us", category}});
    set.insert(Key::SEld, QVariantMap{{"en-us", QString()}});
    // The caller's values go in last and so replace the defaults of the empty record.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        set.insert(it.key(), it.value());
    }
    ASSERT_TRUE(SaveSettingFile(path, set, filter)) << path.toStdString();
}
