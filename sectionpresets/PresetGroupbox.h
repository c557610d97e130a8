#pragma once
// PresetGroupbox: the head of one parameter section. A row "Preset: " with a combo box naming the
// section preset the section's controls follow, and a manage button ("Save As Preset", "Delete",
// "Rename"); below it the section's controls, its members.
//
// The group's choice is the section preset reference (PresetDescriptor) stored as text under its
// reference key. The group hears every member change and pushes values to all members through
// its own ValueChanged (each member takes only its keys). While it pushes, the applying flag keeps
// the members' echoes from turning the reference custom; so does the window's undo flag.
//
// Section presets are setting files in <settings root>/<group folder>, the factory root and the
// user root, whose `filter` attribute is the group folder. Menus are rebuilt from the folders on
// every change of the reference; nothing is cached. Opening the menu takes a snapshot of the
// members' values, hovering an entry previews it in the members, and closing the menu puts the
// snapshot back; a chosen entry is then applied by its own slot with one undo step.
//
// The window connects the filter context's newSettingLoaded() to VerifyPreset() after its own
// handler, so the loaded values have reached every control and group before they are compared;
// only a visible group is verified.
//
// Texts are translated in the context "PresetGroupbox" ("%1 (*modified)" and every comparison
// with "Custom" in "QObject"). Message boxes go through the current prompt. GUI thread only.

#include <QAction>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "model/ParameterSet.h"
#include "model/PresetDescriptor.h"

class DisclosureLayout;
class IPresetGroupHost;
class ParameterControl;
class PresetComboBox;
class QAction;
class QDir;
class QGroupBox;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

class PresetGroupbox : public QWidget {
    Q_OBJECT

public:
    // placeInFrame false leaves the disclosure layout (preset row and members) for the caller to
    // place.
    PresetGroupbox(int referenceKey, int disclosureId, IPresetGroupHost* window,
                   const QString& title, const QString& toolTip, const QString& groupFolder,
                   bool placeInFrame = true);
    ~PresetGroupbox() override;

    // A member in the disclosure layout, or (inMemberLayout false) one the caller placed itself.
    void AddParameterControl(ParameterControl* control, bool alwaysVisible, bool inMemberLayout);

    void BuildPresetMenu();
    // True when at least one preset of the folder was listed.
    bool BuildPresetSubmenu(int kind, const QDir& folder, QMenu* menu,
                            QMap<QString, QMenu*>& categorySubmenus);
    // The user categories in menu order, "&" single.
    QStringList UserCategories() const;

    void ApplyPreset(int kind, const QString& text, bool temporary);
    void ApplyParameterMap(const ParameterSet& values);
    QList<int> MemberKeys() const;
    bool ValuesMatchPreset();

    int referenceKey() const { return m_referenceKey; }
    QString groupFolder() const { return m_groupFolder; }
    const PresetDescriptor& currentReference() const { return m_currentReference; }
    const PresetDescriptor& savedReference() const { return m_savedReference; }
    const ParameterSet& snapshotParameters() const { return m_snapshotParameters; }
    DisclosureLayout* disclosureLayout() const { return m_disclosureLayout; }
    PresetComboBox* comboBox() const { return m_comboBox; }
    QMenu* presetMenu() const { return m_presetMenu; }
    QMenu* manageMenu() const { return m_manageMenu; }
    QToolButton* manageButton() const { return m_manageButton; }
    QGroupBox* titleBox() const { return m_titleBox; }

signals:
    void ValueChanged(int key, const QVariant& value);
    void ParameterValueChanged(int key, const QVariant& value);
    void disclosureClicked(bool open);
    void AddUndoStep();
    void PresetFinishedLoading(int key, bool user);
    void ComboBoxExpanded(const QStringList& entries);

public slots:
    void VerifyPreset();
    void HoverThisSetting(const QString& text);
    void menu_hover(QAction* entry);
    void OpenControlsButtonClicked(bool open);
    virtual void SetValueWithKey(int key, const QVariant& value);
    virtual void ParameterControlChanged(int key, const QVariant& value);
    void MakeModeCustom();
    void MakeModeCustomWithName(const QString& name);
    void MakeModeNotCustom();
    void MakeModeNotCustomWithName(const QString& name);

protected slots:
    void FactoryPresetSelected();
    void UserPresetSelected();
    void PresetSelected(QAction* entry);
    void SavePresetSelected();
    void DeletePresetSelected();
    void RenamePresetSelected();
    void SaveParameters();
    void RestoreParameters();

private:
    void EmitReference();
    // Back from Custom to the previous kind (User for a Custom one), with the given shown name or
    // the previous one.
    void LeaveCustomMode(const QString* name);
    // A stored value as the members take it: a flattened map rebuilt for a map-typed key.
    static QVariant MemberValue(int key, const QVariant& value);
    QString UserFolderPath() const;
    QString FactoryFolderPath() const;
    // Writes a user section preset; false (reported) when the file could not be written.
    bool WritePreset(const QString& path, const ParameterSet& set);

    int m_referenceKey = 0;
    DisclosureLayout* m_disclosureLayout = nullptr;
    PresetDescriptor m_currentReference;
    QToolButton* m_manageButton = nullptr;
    PresetComboBox* m_comboBox = nullptr;
    QLabel* m_label = nullptr;
    QString m_factorySectionRoot;
    QString m_userSectionRoot;
    QString m_groupFolder;
    QMenu* m_presetMenu = nullptr;
    QMenu* m_manageMenu = nullptr;
    IPresetGroupHost* m_window = nullptr;
    QMap<QString, QMenu*> m_factoryCategorySubmenus;
    QMap<QString, QMenu*> m_userCategorySubmenus;
    bool m_applying = false;
    QList<ParameterControl*> m_memberControls;
    QGroupBox* m_titleBox = nullptr;
    QVBoxLayout* m_frameLayout = nullptr;
    QString m_toolTipText;
    QPointer<QAction> m_lastHoveredEntry;
    ParameterSet m_snapshotParameters = EmptySettingsRecord();
    PresetDescriptor m_savedReference;
};
