/*
 * Lets a section of controls follow one preset, preview others from a menu and switch to a
 * modified state when a control is edited. m_currentReference is the shared state: choices, pushed
 * values and edits change it, and the menu follows only when BuildPresetMenu runs. Values leave
 * through ValueChanged, both to the member controls and, under m_referenceKey, as the reference's
 * string. Opening the menu takes a snapshot, hovering applies presets temporarily, and closing the
 * menu puts the snapshot back.
 */
#include "sectionpresets/PresetGroupbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ParameterControl.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "sectionpresets/DisclosureLayout.h"
#include "sectionpresets/IPresetGroupHost.h"
#include "sectionpresets/PresetComboBox.h"

namespace {

// Qt menus read a single ampersand as a shortcut marker, so "Black & White" has to be passed as
// "Black && White" to show as written.
QString DoubleAmpersands(const QString& text) {
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

PresetGroupbox::PresetGroupbox(int referenceKey, int disclosureId, IPresetGroupHost* window,
                               const QString& title, const QString& toolTip,
                               const QString& groupFolder, bool placeInFrame)
    : QWidget(nullptr),
      m_referenceKey(referenceKey),
      m_groupFolder(groupFolder),
      m_window(window),
      m_toolTipText(toolTip) {
    setObjectName(QStringLiteral("presetGroupBox"));

    if (GeneralFilter* context = GeneralFilter::Instance()) {
        m_factorySectionRoot = context->FactorySettingsFolder();
        m_userSectionRoot = context->UserSettingsFolder();
    }
    // Without a settings root there is no tree: nothing is created at the file-system root.
    if (!m_userSectionRoot.isEmpty()) {
        QDir().mkpath(UserFolderPath());
    }

    m_presetMenu = new QMenu(this);
    m_manageMenu = new QMenu(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frameLayout = new QVBoxLayout;
    m_frameLayout->setContentsMargins(8, 6, 5, 6);
    if (!title.isEmpty()) {
        m_titleBox = new QGroupBox(title, this);
        m_titleBox->setLayout(m_frameLayout);
        outer->addWidget(m_titleBox);
    } else {
        outer->addLayout(m_frameLayout);
    }

    // Created without a parent: it gets an owner only when placed in a layout, either below when
    // placeInFrame is set or later by the caller. The destructor covers the case where neither
    // happens.
    m_disclosureLayout = new DisclosureLayout(disclosureId);
    connect(m_disclosureLayout, &DisclosureLayout::disclosureClicked, this,
            &PresetGroupbox::OpenControlsButtonClicked);

    m_label = new QLabel(tr("Preset: "));
    m_label->setToolTip(tr("Preset for the controls below"));

    m_manageButton = new QToolButton;
    m_manageButton->setObjectName(QStringLiteral("managePresetButton"));
    m_manageButton->setPopupMode(QToolButton::InstantPopup);
    m_manageButton->setIcon(QIcon(QStringLiteral(":/icons/manage_preset.png")));
    m_manageButton->setMenu(m_manageMenu);
    m_manageButton->setToolTip(tr("Manage Presets"));
    m_manageButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_manageButton->setAutoRaise(true);

    m_comboBox = new PresetComboBox;
    m_comboBox->setFocusPolicy(Qt::StrongFocus);
    m_comboBox->setToolTip(m_toolTipText);
    m_comboBox->setFrame(true);
    // The box holds this one item; later changes rewrite the text of item 0 instead of adding
    // items.
    m_comboBox->addItem(m_currentReference.Name());
    // These two connections make hovering a preview: values are saved when the menu opens and put
    // back when it closes.
    connect(m_comboBox, &PresetComboBox::menuExpanded, this, &PresetGroupbox::SaveParameters);
    connect(m_comboBox, &PresetComboBox::menuCollapsed, this, &PresetGroupbox::RestoreParameters);
    connect(m_comboBox, &PresetComboBox::movetoItem, this, &PresetGroupbox::PresetSelected);
    connect(m_presetMenu, &QMenu::hovered, this, &PresetGroupbox::menu_hover);

    // Needs both menus and the combo box to exist, since it fills the menus and sets the item
    // text.
    BuildPresetMenu();

    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(m_label);
    presetRow->addWidget(m_comboBox, 2);
    presetRow->addWidget(m_manageButton);
    presetRow->addStretch();

    m_disclosureLayout->headerRow->addLayout(presetRow);
    m_disclosureLayout->headerRow->addWidget(m_disclosureLayout->disclosureButton);
    m_disclosureLayout->addLayout(m_disclosureLayout->headerRow);
    m_disclosureLayout->addLayout(m_disclosureLayout->memberLayout);
    if (placeInFrame) {
        m_frameLayout->addLayout(m_disclosureLayout);
    }
    setFocusProxy(m_comboBox);
}

PresetGroupbox::~PresetGroupbox() {
    // A disclosure layout the caller never placed has no owner but the group.
    if (m_disclosureLayout != nullptr && m_disclosureLayout->parent() == nullptr) {
        delete m_disclosureLayout;
    }
}

// Wires the control both ways: its edits reach ParameterControlChanged, and values the group sends
// reach its SetValueWithKey. With inMemberLayout false the control is still a full member for
// presets and snapshots, but the caller places it and folding does not affect it.
void PresetGroupbox::AddParameterControl(ParameterControl* control, bool alwaysVisible,
                                         bool inMemberLayout) {
    if (inMemberLayout) {
        m_disclosureLayout->AddMember(control, alwaysVisible);
    }
    connect(control, &ParameterControl::ValueChanged, this,
            &PresetGroupbox::ParameterControlChanged);
    connect(this, &PresetGroupbox::ValueChanged, control, &ParameterControl::SetValueWithKey);
    m_memberControls.append(control);
}

// An empty root would give a path starting at the file-system root, so the callers test the root
// before using the result.
QString PresetGroupbox::FactoryFolderPath() const {
    return m_factorySectionRoot + QLatin1Char('/') + m_groupFolder;
}

QString PresetGroupbox::UserFolderPath() const {
    return m_userSectionRoot + QLatin1Char('/') + m_groupFolder;
}

// Menus ------------------------------------------------------------------------------------------

void PresetGroupbox::BuildPresetMenu() {
    // A choice rebuilds the menu from inside the chosen entry's signal: the old entries and
    // submenus go once control is back in the event loop.
    const QList<QAction*> oldEntries = m_presetMenu->actions();
    for (QAction* action : oldEntries) {
        m_presetMenu->removeAction(action);
        // Only entries the menu owns are deleted here; a submenu's own action belongs to that
        // submenu and goes with it below.
        if (action->parent() == m_presetMenu) {
            action->deleteLater();
        }
    }
    for (QMenu* submenu : m_presetMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        submenu->deleteLater();
    }
    // Both maps point at the submenus just scheduled for deletion. Left filled, they would make
    // BuildPresetSubmenu add new entries to menus about to vanish.
    m_factoryCategorySubmenus.clear();
    m_userCategorySubmenus.clear();
    m_comboBox->SetCurrentEntry(nullptr);

    if (m_currentReference.IsCustom()) {
        // This entry only displays the state: it carries no reference data and is not connected to
        // a selection slot.
        QAction* modified =
            m_presetMenu->addAction(QCoreApplication::translate("QObject", "%1 (*modified)")
                                        .arg(DoubleAmpersands(m_currentReference.Name())));
        modified->setCheckable(true);
        modified->setChecked(true);
        m_presetMenu->addSeparator();
    }

    if (!m_factorySectionRoot.isEmpty()) {
        const QString folder = FactoryFolderPath();
        QDir().mkpath(folder);
        // The heading separates user presets from factory ones, so it is added only if at least
        // one factory preset was listed.
        if (BuildPresetSubmenu(PresetDescriptor::kFactory, QDir(folder), m_presetMenu,
                               m_factoryCategorySubmenus)) {
            m_presetMenu->addSection(tr("User Settings"));
        }
    }
    if (!m_userSectionRoot.isEmpty()) {
        const QString folder = UserFolderPath();
        QDir().mkpath(folder);
        BuildPresetSubmenu(PresetDescriptor::kUser, QDir(folder), m_presetMenu,
                           m_userCategorySubmenus);
    }

    m_manageMenu->clear();
    m_manageMenu->addAction(tr("Save As Preset"), this, &PresetGroupbox::SavePresetSelected);
    QAction* remove =
        m_manageMenu->addAction(tr("Delete"), this, &PresetGroupbox::DeletePresetSelected);
    QAction* rename =
        m_manageMenu->addAction(tr("Rename"), this, &PresetGroupbox::RenamePresetSelected);
    // An edited user preset has kind kCustom, so Delete and Rename are enabled only while the
    // reference is an unmodified user preset.
    const bool user = m_currentReference.kind() == PresetDescriptor::kUser;
    remove->setEnabled(user);
    rename->setEnabled(user);

    const QString custom = PresetDescriptor::CustomText();
    QString text = m_currentReference.Name();
    const int kind = m_currentReference.kind();
    // The star marks a modified preset that still has a name of its own: "Warm" of kind kCustom
    // shows as "Warm*", while the plain custom text stays without a star.
    if ((kind == PresetDescriptor::kCustom || kind == PresetDescriptor::kCustomFactory ||
         text == custom) &&
        text != custom) {
        text += QLatin1Char('*');
    }
    m_comboBox->setItemText(0, text);
    // Attached again after each build, because the submenus just created do not yet have the combo
    // box's event filter.
    m_comboBox->AttachMenu(m_presetMenu);
}

// Adds one entry for each readable setting file of the folder and returns whether there was any.
// Files that ReadSettingInfo turns down are skipped and do not count. Categories become submenus,
// created when their first preset comes up, so their position follows the file order.
bool PresetGroupbox::BuildPresetSubmenu(int kind, const QDir& folder, QMenu* menu,
                                        QMap<QString, QMenu*>& categorySubmenus) {
    QStringList files = folder.entryList({QStringLiteral("*.f1s")}, QDir::Files, QDir::NoSort);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        // Compares the names without their four-character extension. With it, "Blue 2.f1s" would
        // come before "Blue.f1s", because a space sorts before a dot; without it, "Blue" comes
        // first as the shorter prefix. The name filter guarantees at least four characters to
        // chop.
        return QStringView(a).chopped(4).compare(QStringView(b).chopped(4), Qt::CaseSensitive) < 0;
    });
    bool listed = false;
    for (const QString& file : files) {
        const QString path = folder.absolutePath() + QLatin1Char('/') + file;
        QString name;
        QString category;
        QString description;
        if (!ReadSettingInfo(path, m_groupFolder, name, category, description)) {
            continue;
        }
        listed = true;
        QMenu* target = menu;
        if (!category.isEmpty()) {
            // The map is keyed by the title with doubled ampersands, which UserCategories turns
            // back. Factory and user presets use separate maps, so a category found in both gets
            // two submenus.
            const QString title = DoubleAmpersands(category);
            target = categorySubmenus.value(title);
            if (target == nullptr) {
                target = menu->addMenu(title);
                categorySubmenus.insert(title, target);
            }
        }
        QAction* entry = target->addAction(DoubleAmpersands(name));
        if (kind == PresetDescriptor::kFactory) {
            connect(entry, &QAction::triggered, this, &PresetGroupbox::FactoryPresetSelected);
        } else {
            connect(entry, &QAction::triggered, this, &PresetGroupbox::UserPresetSelected);
        }
        if (!description.isEmpty()) {
            entry->setToolTip(description);
        }
        entry->setCheckable(true);
        // The folder filter ignores case but this test does not, so a file ending in ".F1S" keeps
        // its extension in the reference.
        const QString baseName = file.endsWith(QLatin1String(".f1s")) ? file.chopped(4) : file;
        // The entry carries its reference as a string; the selection slots and the hover preview
        // parse it back to find the preset.
        entry->setData(PresetDescriptor(kind, m_groupFolder, baseName).ToString());
        // Name and kind must both match, so a modified reference checks no entry and leaves the
        // combo box without a current one; Up and Down then do nothing. If several entries match,
        // each is checked and the last becomes current.
        if (m_currentReference.Name() == name && m_currentReference.kind() == kind) {
            entry->setChecked(true);
            m_comboBox->SetCurrentEntry(entry);
        }
    }
    return listed;
}

QStringList PresetGroupbox::UserCategories() const {
    QStringList categories;
    for (auto it = m_userCategorySubmenus.cbegin(); it != m_userCategorySubmenus.cend(); ++it) {
        QString title = it.key();
        categories.append(title.replace(QLatin1String("&&"), QLatin1String("&")));
    }
    return categories;
}

// State ------------------------------------------------------------------------------------------

void PresetGroupbox::EmitReference() {
    emit ValueChanged(m_referenceKey, m_currentReference.ToString());
}

void PresetGroupbox::OpenControlsButtonClicked(bool open) {
    emit disclosureClicked(open);
}

void PresetGroupbox::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_referenceKey) {
        return;
    }
    // Every whole-set push brings the reference again; an unchanged one keeps its menu (reading
    // the preset folders for each section would cost most of the push).
    if (value.toString() == m_currentReference.ToString() && !m_presetMenu->isEmpty()) {
        return;
    }
    m_currentReference.Parse(m_groupFolder, value.toString());
    m_comboBox->setItemText(0, m_currentReference.Name());
    BuildPresetMenu();
}

// The first edit after a preset was applied turns kFactory into kCustomFactory and kUser into
// kCustom; further edits return early because the kind is already custom. While an undo or redo
// step runs, the reference keeps its kind but is still sent out.
void PresetGroupbox::ParameterControlChanged(int /*key*/, const QVariant& /*value*/) {
    // Controls may report back while a preset or snapshot is being applied; without this check,
    // loading a preset would at once mark it modified.
    if (m_applying) {
        return;
    }
    const int kind = m_currentReference.kind();
    if (kind == PresetDescriptor::kCustomFactory || kind == PresetDescriptor::kCustom) {
        return;
    }
    if (m_currentReference.Name() == PresetDescriptor::CustomText()) {
        return;
    }
    if (m_window == nullptr || !m_window->UndoOrRedoInProgress()) {
        const int newKind = kind == PresetDescriptor::kFactory ? PresetDescriptor::kCustomFactory
                                                               : PresetDescriptor::kCustom;
        m_currentReference.Category();  // resolves the shown name again when it is empty
        if (newKind == PresetDescriptor::kCustom) {
            // Remembered for LeaveCustomMode, which goes back to this kind and name.
            m_currentReference.setPreviousKind(PresetDescriptor::kUser);
            m_currentReference.setPreviousShownName(m_currentReference.shownName());
        }
        m_currentReference.setKind(newKind);
        m_currentReference.setFileName(EscapeFileName(m_currentReference.fileName()));
        BuildPresetMenu();
    }
    EmitReference();
}

// A setting file can hold a map parameter as text. Parsing it here gives the controls the type
// they expect and lets ValuesMatchPreset compare a map with a map.
QVariant PresetGroupbox::MemberValue(int key, const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString &&
        ParameterRegistry::Instance().TypeOf(key) == QMetaType::QVariantMap) {
        return ParseFlatMap(value.toString());
    }
    return value;
}

// A key served by several controls appears once for each of them; ApplyParameterMap counts these
// repeats.
QList<int> PresetGroupbox::MemberKeys() const {
    QList<int> keys;
    for (const ParameterControl* control : m_memberControls) {
        const QVector<int> own = control->Keys();
        keys.append(QList<int>(own.cbegin(), own.cend()));
    }
    return keys;
}

// Sends only values whose key belongs to a member, so a whole setting file can be passed in. A key
// held by two controls is emitted twice. m_applying covers reports made during the loop only, so
// it relies on the controls being called directly and not through the event queue.
void PresetGroupbox::ApplyParameterMap(const ParameterSet& values) {
    m_applying = true;
    const QList<int> keys = MemberKeys();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype occurrences = keys.count(it.key());
        if (occurrences == 0) {
            continue;
        }
        const QVariant value = MemberValue(it.key(), it.value());
        for (qsizetype i = 0; i < occurrences; ++i) {
            emit ValueChanged(it.key(), value);
        }
    }
    m_applying = false;
}

// Makes the preset named by text the current reference and sends its values to the members. A
// temporary call, used for hovering, also replaces m_currentReference but neither announces it nor
// adds an undo step; RestoreParameters later brings the saved reference back. A reference that
// parses as custom stops here, since it has no preset to load.
void PresetGroupbox::ApplyPreset(int kind, const QString& text, bool temporary) {
    m_currentReference.Parse(m_groupFolder, text);
    const int parsed = m_currentReference.kind();
    if (parsed == PresetDescriptor::kCustomFactory || parsed == PresetDescriptor::kCustom) {
        return;
    }
    if (m_currentReference.Name() == PresetDescriptor::CustomText()) {
        return;
    }
    ParameterSet values = EmptySettingsRecord();
    if (ReadSettingFile(m_currentReference.FilePath(), values)) {
        ApplyParameterMap(values);
    }
    if (!temporary) {
        EmitReference();
        emit AddUndoStep();
        // Replaces the snapshot taken when the menu opened, so a later menuCollapsed restores the
        // chosen preset and not the one before it. It reads the filter's current parameters and so
        // must follow the sending of the new values.
        SaveParameters();
    }
    emit PresetFinishedLoading(m_referenceKey, kind == PresetDescriptor::kUser);
}

void PresetGroupbox::menu_hover(QAction* entry) {
    if (entry == m_lastHoveredEntry) {
        m_lastHoveredEntry = entry;
        return;
    }
    // Reached only when the highlighted entry changes, so moving within one entry does not read
    // the preset file again.
    HoverThisSetting(entry != nullptr ? entry->data().toString() : QString());
    m_lastHoveredEntry = entry;
}

void PresetGroupbox::HoverThisSetting(const QString& text) {
    PresetDescriptor hovered;
    hovered.Parse(m_groupFolder, text);
    ApplyPreset(hovered.kind(), text, true);
}

void PresetGroupbox::FactoryPresetSelected() {
    auto* entry = qobject_cast<QAction*>(sender());
    ApplyPreset(PresetDescriptor::kFactory, entry != nullptr ? entry->data().toString() : QString(),
                false);
    // Rebuilt after the choice so that the check mark, the combo text and the Delete and Rename
    // states follow the new reference. The entry that sent the signal is still in use here, which
    // is why BuildPresetMenu defers deletion.
    BuildPresetMenu();
}

void PresetGroupbox::UserPresetSelected() {
    auto* entry = qobject_cast<QAction*>(sender());
    ApplyPreset(PresetDescriptor::kUser, entry != nullptr ? entry->data().toString() : QString(),
                false);
    BuildPresetMenu();
}

// Serves Up and Down in the combo box. One flat list mixes factory and user entries there, so the
// kind comes from the entry's own reference.
void PresetGroupbox::PresetSelected(QAction* entry) {
    const QString text = entry != nullptr ? entry->data().toString() : QString();
    PresetDescriptor chosen;
    chosen.Parse(m_groupFolder, text);
    ApplyPreset(chosen.kind(), text, false);
    BuildPresetMenu();
}

void PresetGroupbox::SaveParameters() {
    GeneralFilter* context = GeneralFilter::Instance();
    const ParameterSet current = context != nullptr ? context->CurrentParameters() : ParameterSet();
    ParameterSet snapshot;
    for (const int key : MemberKeys()) {
        snapshot.insert(key, current.value(key));
    }
    // Saved beside the member values because RestoreParameters needs it to reset the filter's
    // modified state. A key missing from the current parameters is stored as an invalid value.
    snapshot.insert(Key::SEmo, current.value(Key::SEmo));
    m_snapshotParameters = snapshot;
    m_savedReference = m_currentReference;
}

void PresetGroupbox::RestoreParameters() {
    // The values go first, with control reports suppressed, and the reference follows, so putting
    // values back cannot turn the restored preset into a modified one.
    ApplyParameterMap(m_snapshotParameters);
    m_currentReference = m_savedReference;
    EmitReference();
    const bool modified = m_snapshotParameters.value(Key::SEmo).toBool();
    if (GeneralFilter* context = GeneralFilter::Instance()) {
        // Written after the values and the reference have gone out, so it overrides any change
        // they made to the flag. The window title is updated last because it shows this mark.
        context->CurrentParameters().insert(Key::SEmo, modified);
        if (context->GetFilter()) {
            context->GetFilter()->SetModified(modified, -1);
        }
    }
    if (m_window != nullptr) {
        m_window->UpdateWindowTitle();
    }
    emit PresetFinishedLoading(m_referenceKey,
                               m_currentReference.kind() == PresetDescriptor::kUser);
}

// Compares only keys that are both in the preset's record and held by a member; one difference is
// enough to fail. A custom reference, an empty path or an unreadable file counts as no match.
bool PresetGroupbox::ValuesMatchPreset() {
    if (m_currentReference.IsCustom()) {
        return false;
    }
    GeneralFilter* context = GeneralFilter::Instance();
    const ParameterSet current = context != nullptr ? context->CurrentParameters() : ParameterSet();
    const QString path = m_currentReference.FilePath();
    if (path.isEmpty()) {
        return false;
    }
    const QList<int> keys = MemberKeys();
    ParameterSet preset = EmptySettingsRecord();
    if (!ReadSettingFile(path, preset)) {
        return false;
    }
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        if (!keys.contains(it.key())) {
            continue;
        }
        if (MemberValue(it.key(), it.value()) != current.value(it.key())) {
            return false;
        }
    }
    return true;
}

// Marks the reference as custom when the current values no longer agree with its preset. Hidden
// groups are left alone, and so is the reference during undo or redo, when it is restored together
// with the values.
void PresetGroupbox::VerifyPreset() {
    if (m_window != nullptr && m_window->UndoOrRedoInProgress()) {
        return;
    }
    if (ValuesMatchPreset() || !isVisible()) {
        return;
    }
    PresetDescriptor neutral;
    neutral.Parse(m_groupFolder,
                  ParameterRegistry::Instance().DefaultOf(m_referenceKey).toString());
    const QString fileName = m_currentReference.fileName();
    // If the reference points at the section's default preset, it becomes plain custom without a
    // star. Otherwise it keeps its shown name, so a changed "Warm" appears as "Warm*".
    if (fileName == EscapeFileName(neutral.fileName())) {
        const QString category = m_currentReference.Category();
        m_currentReference.Set(PresetDescriptor::kCustom, m_groupFolder,
                               PresetDescriptor::CustomText(), category, fileName);
    } else {
        m_currentReference.Name();
        const QString category = m_currentReference.Category();
        m_currentReference.Set(PresetDescriptor::kCustom, m_groupFolder,
                               m_currentReference.shownName(), category, fileName);
    }
    BuildPresetMenu();
}

void PresetGroupbox::MakeModeCustom() {
    MakeModeCustomWithName(tr("Custom"));
}

void PresetGroupbox::MakeModeCustomWithName(const QString& name) {
    // Category and file name are read from the old reference and handed back to Set, so only the
    // kind and the name change. Nothing is emitted; a caller that needs the new reference sent out
    // has to do that itself.
    const QString category = m_currentReference.Category();
    m_currentReference.Set(PresetDescriptor::kCustom, m_groupFolder, name, category,
                           m_currentReference.fileName());
    BuildPresetMenu();
}

void PresetGroupbox::MakeModeNotCustom() {
    LeaveCustomMode(nullptr);
}

void PresetGroupbox::MakeModeNotCustomWithName(const QString& name) {
    LeaveCustomMode(&name);
}

// Undoes the switch to custom, with a null name meaning that the reference keeps its own. For an
// edited user preset "Warm", ParameterControlChanged stored kUser and "Warm", so the kind returns
// to kUser and the star disappears.
void PresetGroupbox::LeaveCustomMode(const QString* name) {
    m_currentReference.setKind(m_currentReference.previousKind());
    if (!m_currentReference.previousShownName().isEmpty()) {
        m_currentReference.setShownName(m_currentReference.previousShownName());
    }
    // Taken before Category(), which may change the shown name, and written back after it.
    const QString shownName = name != nullptr ? *name : m_currentReference.Name();
    m_currentReference.Category();  // may resolve the shown name again
    // If the remembered kind was itself custom, the reference would stay custom; it becomes a user
    // preset instead.
    if (m_currentReference.kind() == PresetDescriptor::kCustom) {
        m_currentReference.setKind(PresetDescriptor::kUser);
    }
    m_currentReference.setShownName(shownName);
    m_currentReference.setFileName(EscapeFileName(m_currentReference.fileName()));
    BuildPresetMenu();
}
