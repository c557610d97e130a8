// Pictures of a section preset group under the program's style sheet, to look at them:
//   section_presets_screenshot <out folder> [ja]
// writes grain_menu.png (the grain section with its preset menu open and one entry previewed)
// and grain_manage.png (the manage menu). Run it on a display (tests/support/with-xvfb.sh).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <cstdio>

#include "app/BaseGraphicsApplication.h"
#include "controls/CheckboxControl.h"
#include "controls/SliderControl.h"
#include "model/FakeHostAdapter.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "resources/EmulsorResources.h"
#include "sectionpresets/DisclosureLayout.h"
#include "sectionpresets/IPresetGroupHost.h"
#include "sectionpresets/PresetComboBox.h"
#include "sectionpresets/PresetGroupbox.h"
#include "tools/JapaneseTranslation.h"

namespace {

// The least a preset group needs from its surroundings: no undo or redo is ever under way, and a
// request to update the window title does nothing.
class Host : public IPresetGroupHost {
public:
    bool UndoOrRedoInProgress() const override { return false; }
    void UpdateWindowTitle() override {}
};

// Writes a grain preset that sets just the strength on top of an empty record. Name, category and
// description are stored as maps from language to text, here with the single entry "en-us", even
// when the name passed in is Japanese.
void WriteUserPreset(const QString& path, const QString& name, const QString& category,
                     double strength) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEls, QVariantMap{{"en-us", name}});
    set.insert(Key::SElc, QVariantMap{{"en-us", category}});
    set.insert(Key::SEld, QVariantMap{{"en-us", QString()}});
    set.insert(Key::CGst, strength);
    SaveSettingFile(path, set, QStringLiteral("Grain"));
}

// Takes the picture from the screen, since an open menu is a window of its own and grabbing the
// pane would leave it out. The area is in screen coordinates. Pending events are handled first so
// that the latest painting is on the screen.
bool GrabScreen(const QRect& area, const QString& path) {
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    if (!shot.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

// The surroundings are set up first: folders, language, font and style sheet. Then come the filter
// context and the user presets, because the preset menu is built from what is there at that time.
// The pane is shown once and photographed twice, with one menu open each time.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: section_presets_screenshot <out folder> [ja]\n");
        return 2;
    }
    QTemporaryDir preferences;
    QTemporaryDir userData;
    // Set before the application and the filter exist, so that nothing has looked up the folders
    // yet. XDG_DATA_HOME is where Qt looks for a user's data on Linux; pointing it at a temporary
    // folder keeps the presets written below apart from the user's own.
    qputenv("EMULSOR_DATA_DIR", EMULSOR_BINARY_DIR "/share");
    qputenv("XDG_DATA_HOME", userData.path().toUtf8());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferences.path());
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    // The translators are locals of main because Qt does not take ownership of an installed
    // translator: they have to live as long as their texts are in use.
    QTranslator product;
    QTranslator framework;
    if (japanese && !InstallJapaneseTranslation(product, framework)) {
        return 1;
    }
    // The interface font of the language, as the program chooses it.
    QLocale::setDefault(japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                 : QLocale(QLocale::English, QLocale::UnitedStates));
    BaseGraphicsApplication::initApplicationFont();
    InitEmulsorResources();
    // The style sheet is a compiled-in resource, so it can be opened only after
    // InitEmulsorResources.
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (!style.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no style sheet\n");
        return 1;
    }
    app.setStyleSheet(QString::fromUtf8(style.readAll()));

    FakeHostAdapter host;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    if (context == nullptr) {
        return 1;
    }
    // The folder is asked of the filter instance, so the context must have been created before.
    // The presets have to be on disk before BuildPresetMenu below.
    const QString userGrain =
        GeneralFilter::Instance()->UserSettingsFolder() + QStringLiteral("/Grain");
    QDir().mkpath(userGrain);
    // The file name carries the category, two underscores and the preset name. The second preset
    // has no category and is plain Street.f1s. File names stay English in both languages; only the
    // stored name changes.
    WriteUserPreset(userGrain + QStringLiteral("/Portraits__Soft Skin.f1s"),
                    japanese ? QStringLiteral("柔らかい肌") : QStringLiteral("Soft Skin"),
                    QStringLiteral("Portraits"), 12.0);
    WriteUserPreset(userGrain + QStringLiteral("/Street.f1s"),
                    japanese ? QStringLiteral("ストリート") : QStringLiteral("Street"), QString(),
                    48.0);

    // Declared before the pane so that it outlives the group, which is given a pointer to it and
    // is deleted together with the pane.
    Host window;
    QWidget pane;
    pane.setObjectName(QStringLiteral("FilterWindow"));
    pane.setFixedWidth(340);
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* group = new PresetGroupbox(Key::PRgr, 1347576947, &window, QString(),
                                     QStringLiteral("Select the preset for the grain tab"),
                                     QStringLiteral("Grain"));
    group->disclosureLayout()->disclosureButton->hide();
    layout->addWidget(group);
    const QStringList labels = japanese
                                   ? QStringList{"粒子の強さ", "シャドウ", "中間調", "ハイライト"}
                                   : QStringList{"Strength", "Shadows", "Midtones", "Highlights"};
    const int keys[] = {Key::CGst, Key::CGsh, Key::CGmi, Key::CGhi};
    // The widest label sets the label width for all four sliders, so that they line up. It is
    // measured in the pane's font, hence after the font and style sheet have been set.
    int width = 0;
    for (const QString& label : labels) {
        width = std::max(width, pane.fontMetrics().horizontalAdvance(label));
    }
    for (int i = 0; i < 4; ++i) {
        auto* slider =
            new DoubleSliderControl(keys[i], labels[i], QString(), 0.0, 100.0, 0.1, width);
        group->AddParameterControl(slider, true, true);
        // Each change of a slider is written into the current parameters under its key. The slider
        // is also the context object, so the connection ends with it.
        QObject::connect(slider, &ParameterControl::ValueChanged, slider,
                         [](int key, const QVariant& value) {
                             GeneralFilter::Instance()->CurrentParameters().insert(key, value);
                         });
    }
    // The group reports changes of its own in the same way. Both connections are made before the
    // preset is applied below, so that values changed by it are stored too.
    QObject::connect(group, &PresetGroupbox::ValueChanged, group,
                     [](int key, const QVariant& value) {
                         GeneralFilter::Instance()->CurrentParameters().insert(key, value);
                     });
    // The group's own value is set to the preset's name, then the preset is applied, and the menu
    // is built last, when the current choice is known.
    group->SetValueWithKey(Key::PRgr, QStringLiteral("Factory: Medium Grain 200"));
    group->ApplyPreset(0, QStringLiteral("Factory: Medium Grain 200"), false);
    group->BuildPresetMenu();
    layout->addStretch();
    pane.adjustSize();
    pane.move(20, 20);
    pane.show();
    QApplication::processEvents();

    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString suffix = japanese ? QStringLiteral("_ja") : QString();

    // The menu stays open while the code goes on, so its entries can be reached and its geometry
    // read once the events are handled.
    group->comboBox()->showPopup();
    QMenu* menu = group->presetMenu();
    QApplication::processEvents();
    QAction* hovered = nullptr;
    // The entry is looked up by its displayed text. If there is none of that name, the menu is
    // photographed without a previewed entry and the run does not fail.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Pushed Two Stops")) {
            hovered = action;
        }
    }
    if (hovered != nullptr) {
        // Stands in for the mouse: the first call highlights the entry, and hover() sends the
        // signal that pointing at it would send.
        menu->setActiveAction(hovered);
        hovered->hover();
    }
    // The area covers the pane and the menu with a margin of 10 pixels. The pane was moved to 20,
    // 20, so the area starts at 10, 10 unless the menu reaches further left or up.
    const QRect area = pane.frameGeometry().united(menu->geometry()).adjusted(-10, -10, 10, 10);
    bool ok =
        GrabScreen(area, out + QStringLiteral("/grain_menu") + suffix + QStringLiteral(".png"));
    // Closed, with the events handled, so that the first menu is off the screen before the second
    // picture.
    menu->hide();
    QApplication::processEvents();

    QToolButton* manage = group->manageButton();
    QMenu* manageMenu = group->manageMenu();
    // popup() returns at once, where exec() would wait here until the menu closed. The point is
    // the lower left corner of the button, turned into screen coordinates.
    manageMenu->popup(manage->mapToGlobal(QPoint(0, manage->height())));
    QApplication::processEvents();
    const QRect manageArea =
        pane.frameGeometry().united(manageMenu->geometry()).adjusted(-10, -10, 10, 10);
    // GrabScreen stands left of && so that the second picture is taken even if the first one
    // failed; ok still keeps the earlier failure.
    ok = GrabScreen(manageArea,
                    out + QStringLiteral("/grain_manage") + suffix + QStringLiteral(".png")) &&
         ok;
    manageMenu->hide();
    DestroyGeneralFilter(context);
    return ok ? 0 : 1;
}
