/*
 * Builds the single QApplication, host and film pipelines the browser tests run on, in a temporary
 * folder, the first time a test needs them. Helpers on top of that open the sample photograph,
 * pump the event loop until a condition holds, and check which thumbnails are rendered. The
 * factory presets are read from disk once, and a catalogue double copies that list, registers
 * itself as the current catalogue, fills the attached scene and logs requests for tests to
 * compare.
 */
#include "browser/support/BrowserTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "app/StandaloneHostAdapter.h"
#include "browser/BrowserItems.h"
#include "browser/CategoryObject.h"
#include "browser/SettingsScene.h"
#include "browser/ThumbnailFactory.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"

namespace {

// Created on the first call and kept until static destruction, when QTemporaryDir removes the
// folder with its contents.
QTemporaryDir& Root() {
    static QTemporaryDir root;
    return root;
}

// Null until EnsureBrowserApplication() has run, so reach it through Host().
StandaloneHostAdapter* g_host = nullptr;

}  // namespace

// Has to be what creates the application: if one already exists it returns at once and g_host
// stays as it was.
void EnsureBrowserApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    const QString root = Root().path();
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/data");
    QDir().mkpath(root + "/run");
    // Qt expects the runtime directory to be accessible to its owner only and warns about wider
    // permissions.
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The environment must be set before QApplication is constructed, since Qt reads it from then
    // on to find its folders.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("EMULSOR_DATA_DIR", QByteArray(EMULSOR_BINARY_DIR "/share"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // QApplication keeps a reference to argc and the argv pointer, so both must live as long as it
    // does.
    static int argc = 1;
    static char name[] = "test_browser";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process, as the program's application is.
    new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Emulsor 5"));
    InstallEmulsorPipelines();
    g_host = new StandaloneHostAdapter;
    CreateGeneralFilter(g_host, 0);
}

StandaloneHostAdapter& Host() {
    EnsureBrowserApplication();
    return *g_host;
}

// Closing everything first leaves the sample as the only source of ids, so the first id is the one
// to load.
bool OpenSamplePhotograph() {
    CloseImages();
    Host().AddFiles({QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg")});
    const QList<int> ids = Host().FileIds();
    return !ids.isEmpty() && Host().LoadFile(ids.constFirst(), false);
}

void CloseImages() {
    const QList<int> ids = Host().FileIds();
    if (!ids.isEmpty()) {
        Host().RemoveFiles(ids);
    }
}

QString FactoryTree() {
    return QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5/Emulsor");
}

// The condition is tested before the clock, so one that already holds succeeds even with ms at 0.
// The limit is checked between rounds, so a slow event handler can overrun it.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool RendererIdle(int ms) {
    ThumbnailFactory* factory = ThumbnailFactory::Instance();
    // Both tests are needed: the queue can be empty while the last request is still rendering.
    return WaitFor([factory] { return factory->QueuedRequests() == 0 && !factory->busy; }, ms);
}

// The scene needs at least one view. With a null `open` no thumbnail counts as seen, so
// placeholders are expected throughout and the result is 0.
int ExpectOnlyVisibleRendered(SettingsScene& scene, const CategoryObject* open) {
    QGraphicsView* view = scene.views().constFirst();
    const QRectF visible =
        view->mapToScene(QRect(0, 0, view->width(), view->height())).boundingRect();
    int inView = 0;
    for (CategoryObject* category : scene.Categories()) {
        for (SettingThumbnail* thumbnail : category->Grid()->Items()) {
            // A thumbnail cut by the edge of the view still intersects it and counts as seen.
            const bool seen =
                category == open && thumbnail->sceneBoundingRect().intersects(visible);
            inView += seen ? 1 : 0;
            EXPECT_EQ(thumbnail->ShowsPlaceholder(), !seen) << thumbnail->Name().toStdString();
            if (seen) {
                EXPECT_EQ(thumbnail->pixmap().size(), thumbnail->WantedSize());
                EXPECT_EQ(thumbnail->Spinner(), nullptr);
            }
        }
    }
    return inView;
}

const QList<ListedPreset>& FactoryPresets() {
    // The lambda runs once, so files changed later go unnoticed; sorting by name keeps indexes
    // into the list stable.
    static const QList<ListedPreset> presets = [] {
        QList<ListedPreset> listed;
        const QDir tree(FactoryTree());
        for (const QFileInfo& file :
             tree.entryInfoList({QStringLiteral("*.f1s")}, QDir::Files, QDir::Name)) {
            // "Cinema__X.f1s" gives "Cinema" and "X"; a name that does not split into exactly two
            // parts is skipped.
            const QStringList parts = file.completeBaseName().split(QStringLiteral("__"));
            if (parts.size() != 2) {
                continue;
            }
            ParameterSet set;
            ReadSettingFile(file.filePath(), set);
            listed.append({QStringLiteral(">/") + file.fileName(), parts[0], parts[1],
                           set.value(Key::FiMO).toInt(), false, false});
        }
        return listed;
    }();
    return presets;
}

CatalogueDouble::CatalogueDouble() : presets(FactoryPresets()) {
    SetPresetBrowserCatalogue(this);
}

CatalogueDouble::~CatalogueDouble() {
    // A double registered later may have taken this one's place and must stay registered.
    if (CurrentPresetBrowserCatalogue() == this) {
        SetPresetBrowserCatalogue(nullptr);
    }
}

// Needs an attached scene. Favorites come from the `favorites` set, not the preset, so fill that
// set before attaching.
void CatalogueDouble::Fill() {
    scene->Clear();
    for (const ListedPreset& preset : std::as_const(presets)) {
        scene->AddSetting(preset.key, preset.category, preset.name, QString());
        scene->SetSettingData(preset.key, QStringLiteral("favs"), favorites.contains(preset.key));
        scene->SetSettingData(preset.key, QStringLiteral("SEus"), preset.user);
        scene->SetSettingData(preset.key, QStringLiteral("FiMO"), preset.mode);
        scene->SetSettingData(preset.key, QStringLiteral("recs"), preset.recent);
        scene->SetSettingData(preset.key, QStringLiteral("seID"), preset.key);
    }
    scene->showAll();
}

void CatalogueDouble::AttachScene(SettingsScene* attached) {
    scene = attached;
    Fill();
}

void CatalogueDouble::LoadSetting(const QString& key, bool /*select*/) {
    loaded.append(key);
}

void CatalogueDouble::LoadSettingParameters(const QString& key, ParameterSet& parameters) {
    if (key.startsWith(QStringLiteral(">/"))) {
        // Undoes the key built in FactoryPresets(): ">/Cinema__X.f1s" loses its ">" and the rest
        // is appended to the tree's path. Other keys leave the parameters untouched.
        ReadSettingFile(FactoryTree() + key.mid(1), parameters);
    }
}

QString CatalogueDouble::FindSettingPath(const QString& category, const QString& name, bool user) {
    for (const ListedPreset& preset : std::as_const(presets)) {
        if (preset.category == category && preset.name == name && preset.user == user) {
            return preset.key;
        }
    }
    return {};
}

void CatalogueDouble::ToggleFavorite(const QString& key) {
    calls.append(QStringLiteral("ToggleFavorite ") + key);
    // Decided before the set changes, so the scene receives the new state; a second call restores
    // the first.
    const bool on = !favorites.contains(key);
    if (on) {
        favorites.insert(key);
    } else {
        favorites.remove(key);
    }
    if (scene != nullptr) {
        scene->SetSettingData(key, QStringLiteral("favs"), on);
    }
}

void CatalogueDouble::SaveSettingAs(const QString& key) {
    calls.append(QStringLiteral("SaveSettingAs ") + key);
}

void CatalogueDouble::EditSetting(const QString& key) {
    calls.append(QStringLiteral("EditSetting ") + key);
}

void CatalogueDouble::ExportSetting(const QString& key) {
    calls.append(QStringLiteral("ExportSetting ") + key);
}

// `presets` keeps the entry, so another Fill() would show it again.
void CatalogueDouble::DeleteSetting(const QString& key, bool /*silent*/, bool selectNext) {
    deleted.append(key);
    if (scene != nullptr) {
        scene->RemoveSetting(key, selectNext);
    }
}

void CatalogueDouble::deleteSelectedSetting() {
    calls.append(QStringLiteral("deleteSelected"));
}

void CatalogueDouble::SaveCurrent(bool recent) {
    calls.append(recent ? QStringLiteral("SaveCurrent recent") : QStringLiteral("SaveCurrent"));
}
