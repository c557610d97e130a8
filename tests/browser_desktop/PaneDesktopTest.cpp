// The presets pane on a private X server: dragging its grip with the real pointer, and
// screenshots of the pane on the sample photograph under the dark style sheet (All, Favorites
// and a search, in two and three columns, English and Japanese), written beside the build as
// browser-screenshots/*.png to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "browser/BrowserItems.h"
#include "browser/CategoryObject.h"
#include "browser/LineEditWithButton.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "browser/support/BrowserTestSupport.h"
#include "resources/EmulsorResources.h"
#include "tools/JapaneseTranslation.h"

namespace {

// A window that leaves `available` pixels beside its preview.
class WindowDouble : public PresetBrowserWindow {
public:
    QWidget* Window() override { return nullptr; }
    int AvailablePreviewWidth() override { return available; }
    void urlsDropped(const QList<QUrl>& urls) override { dropped = urls; }
    int available = 400;
    QList<QUrl> dropped;
};

class PaneDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureBrowserApplication();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    // Presses the grip, moves the pointer by dx and releases.
    void Drag(SettingsWidget& pane, int dx) {
        QWidget* grip = pane.Grip();
        const QPoint start = grip->mapToGlobal(grip->rect().center());
        QCursor::setPos(start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == start; }, 2000));
        QTest::mousePress(grip, Qt::LeftButton, {}, grip->rect().center());
        const QPoint end = start + QPoint(dx, 0);
        QCursor::setPos(end);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == end; }, 2000));
        QTest::mouseMove(grip, grip->mapFromGlobal(end));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFromGlobal(end));
    }
    CatalogueDouble catalogue_;
};

TEST_F(PaneDesktopTest, TheGripNeverAsksForLessThan300AndGrowsOnlyBesideAWindow) {
    SettingsWidget pane;
    pane.setWindowFlag(Qt::FramelessWindowHint);
    pane.setGeometry(100, 100, 320, 500);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_LT(pane.layout()->minimumSize().width(), 300);
    Drag(pane, -50);
    EXPECT_EQ(pane.sizeHint().width(), 300);
    EXPECT_EQ(pane.width(), 300);

    Drag(pane, 60);  // no window: growing does nothing
    EXPECT_EQ(pane.width(), 300);

    WindowDouble window;
    SetPresetBrowserWindow(&window);
    Drag(pane, 200);  // limited to what the window leaves beside its preview
    EXPECT_EQ(pane.width(), 400);
    EXPECT_EQ(pane.sizeHint().width(), 400);
    SetPresetBrowserWindow(nullptr);
}

// The pane as the window shows it, 3 columns 380 wide or 2 columns 330 wide.
void Shoot(const QString& name, int columns, const std::function<void(SettingsWidget&)>& setUp) {
    SettingsWidget pane;
    if (pane.Scene()->Columns() != columns) {
        pane.toggleNumberOfColumns();
    }
    pane.setWindowFlag(Qt::FramelessWindowHint);
    pane.setGeometry(50, 50, columns == 3 ? 380 : 330, 640);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.UpdateThumbnailSize();
    setUp(pane);
    SettingsScene* scene = pane.Scene();
    ASSERT_TRUE(WaitFor([scene] { return !scene->AnyCategoryAnimating(); }));
    scene->RequestVisiblePixmaps();
    ASSERT_TRUE(WaitFor(
        [] {
            return ThumbnailFactory::Instance()->QueuedRequests() == 0 &&
                   !ThumbnailFactory::Instance()->busy;
        },
        60000));
    QCoreApplication::processEvents();
    // Every thumbnail in view shows its rendered pixmap.
    const QRectF seen = pane.View()->mapToScene(pane.View()->viewport()->rect()).boundingRect();
    int rendered = 0;
    for (CategoryObject* category : scene->Categories()) {
        for (SettingThumbnail* thumbnail : category->Grid()->Items()) {
            if (thumbnail->isVisible() && category->thumbScale() == 1.0 &&
                thumbnail->sceneBoundingRect().intersects(seen)) {
                EXPECT_FALSE(thumbnail->ShowsPlaceholder()) << thumbnail->Name().toStdString();
                ++rendered;
            }
        }
    }
    EXPECT_GT(rendered, 0) << name.toStdString();
    const QString folder = QStringLiteral(EMULSOR_BINARY_DIR "/browser-screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(pane.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

void OpenFirst(SettingsWidget& pane, int count) {
    const QList<CategoryObject*> categories = pane.Scene()->Categories();
    for (int i = 0; i < count && i < categories.size(); ++i) {
        categories.at(i)->expand();
    }
}

TEST_F(PaneDesktopTest, ScreenshotsOnTheSamplePhotograph) {
    InitEmulsorResources();
    QFile style(QStringLiteral(":styles/gray.txt"));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    ASSERT_TRUE(OpenSamplePhotograph());
    const QList<ListedPreset>& presets = FactoryPresets();
    for (int i = 0; i < presets.size(); i += 9) {
        catalogue_.favorites.insert(presets.at(i).key);
    }
    // A user preset with a long Japanese name, to see the elision.
    ListedPreset user = presets.at(3);
    user.key = "</My Presets__夕暮れの海辺と長い影のための暖かいトーン.f1s";
    user.category = "My Presets";
    user.name = "夕暮れの海辺と長い影のための暖かいトーン";
    user.user = true;
    catalogue_.presets.append(user);

    for (int columns : {3, 2}) {
        const QString suffix = QString::number(columns);
        Shoot("all-" + suffix, columns, [](SettingsWidget& pane) {
            OpenFirst(pane, 2);
            pane.Scene()->SelectByKey(pane.Scene()->OrderedKeys().at(1));
        });
        Shoot("favorites-" + suffix, columns,
              [](SettingsWidget& pane) { pane.Scene()->showFavorite(); });
        Shoot("search-" + suffix, columns,
              [](SettingsWidget& pane) { pane.SearchLine()->setText("\"Orange Filter\" 400"); });
    }
    ScopedJapanese japanese;
    ASSERT_TRUE(japanese.Loaded());
    Shoot("all-ja-3", 3, [](SettingsWidget& pane) {
        pane.Scene()->CategoryOf(pane.Scene()->OrderedKeys().last())->expand();
        OpenFirst(pane, 1);
    });
    Shoot("user-ja-2", 2, [](SettingsWidget& pane) { pane.Scene()->showUser(); });
}

}  // namespace
