// The texture chooser and its pop-up on a private X server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "controls/TextureSwitchControl.h"
#include "model/ParameterKeys.h"
#include "support/AtScale.h"
#include "support/ControlsTestSupport.h"

namespace {

class TextureSwitchTest : public testing::Test {
protected:
    void SetUp() override {
        App();
        int i = 0;
        for (const char* name : {"Alpha", "Beta", "Delta", "Gamma"}) {
            const QString base = QStringLiteral("t%1").arg(i++);
            WriteTexture(dir.path(), base + QStringLiteral("_rgb.jpg"), base,
                         QStringLiteral("Border"), QStringLiteral("Frames"), QLatin1String(name),
                         LayerText(base + QStringLiteral("_rgb.jpg")));
        }
        control = std::make_unique<TextureSwitchControl>(Key::TBLy, QStringLiteral("Choose"),
                                                         QStringLiteral("Border"), dir.path());
        window.resize(400, 300);
        control->setParent(&window);
        control->move(20, 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Open() {
        // The pop-up counts as just hidden for a moment after it was made: the guard's clock is
        // moved on past it.
        TextureSwitchPopup* popup = control->Popup();
        if (now < 0) {
            now = popup->reopenClock();
            popup->reopenClock = [this] { return now; };
        }
        now += 301;
        QTest::mousePress(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QTest::mouseRelease(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(control->Popup()));
    }

    QPoint ItemCentre(int row) const {
        QListWidget* list = control->Popup()->TextureListWidget();
        return list->visualItemRect(list->item(row)).center();
    }

    QTemporaryDir dir;
    QWidget window;
    std::unique_ptr<TextureSwitchControl> control;
    qint64 now = -1;  // the reopen guard's clock once Open installed it
};

TEST_F(TextureSwitchTest, HoversPreviewAndAnOutsidePressRestoresOnce) {
    EXPECT_EQ(control->ShownName(), QStringLiteral("Alpha"));  // the first entry, at once
    QSignalSpy selected(control.get(), &TextureSwitchControl::TextureSelected);
    QSignalSpy saved(control.get(), &TextureSwitchControl::saveCurrentState);
    QSignalSpy restored(control.get(), &TextureSwitchControl::restoreConfig);
    Open();
    ASSERT_EQ(saved.count(), 1);
    QWidget* viewport = control->Popup()->TextureListWidget()->viewport();
    QTest::mouseMove(viewport, ItemCentre(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return selected.count() == 1; }, 5000));
    QTest::mouseMove(viewport, ItemCentre(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return selected.count() == 2; }, 5000));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_FALSE(selected[0][2].toBool());
    EXPECT_FALSE(selected[1][2].toBool());
    EXPECT_EQ(selected[1][1].toString(), LayerText(QStringLiteral("t2_rgb.jpg")));

    // A real press on the control: the platform closes the pop-up, and the same press must not
    // open it again.
    const QPoint at = control->mapToGlobal(QPoint(30, 30));
    // The click's release comes after its press: once it is handled, so is the press.
    struct ReleaseWatch : QObject {
        int releases = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            releases += event->type() == QEvent::MouseButtonRelease ? 1 : 0;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
        0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored.count() == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.releases > 0; }, 5000));
    qApp->removeEventFilter(&watch);
    EXPECT_FALSE(control->Popup()->isVisible());
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(selected.count(), 2);
}

TEST_F(TextureSwitchTest, ClickCommitsAndFadesOutWithoutRestore) {
    QSignalSpy selected(control.get(), &TextureSwitchControl::TextureSelected);
    QSignalSpy restored(control.get(), &TextureSwitchControl::restoreConfig);
    Open();
    QWidget* viewport = control->Popup()->TextureListWidget()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, ItemCentre(3));
    ASSERT_GE(selected.count(), 1);
    EXPECT_TRUE(selected.back()[2].toBool());
    EXPECT_EQ(selected.back()[1].toString(), LayerText(QStringLiteral("t3_rgb.jpg")));
    const int afterClick = selected.count();
    QTest::mouseMove(viewport, ItemCentre(0));  // during the fade: announces nothing
    EXPECT_EQ(selected.count(), afterClick);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control->Popup()->isVisible(); }, 5000));
    EXPECT_EQ(restored.count(), 0);
    EXPECT_EQ(control->ShownName(), QStringLiteral("Gamma"));
}

TEST_F(TextureSwitchTest, SelectionBeforeTheListsExistAndRandomSiblings) {
    EXPECT_EQ(control->CurrentTexture(), nullptr);  // nothing selected yet
    QSignalSpy selected(control.get(), &TextureSwitchControl::TextureSelected);
    control->UpdateThumbnail(QStringLiteral("t1_rgb.jpg"));
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(control->ShownName(), QStringLiteral("Beta"));
    control->UpdateThumbnail(QStringLiteral("1_rgb.jpg"));  // no whole-name match: unchanged
    EXPECT_EQ(control->ShownName(), QStringLiteral("Beta"));
    for (int i = 0; i < 20; ++i) {
        TextureDef* sibling = control->CurrentTexture();
        ASSERT_NE(sibling, nullptr);
        EXPECT_NE(sibling->name, QStringLiteral("Beta"));
    }
    control->SelectTexture(control->Popup()->Textures()[0].get());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_TRUE(selected[0][2].toBool());
}

// On a screen of two device pixels per logical pixel (the test runs again with Qt scaling by 2)
// the control and the grid show the thumbnail with twice the pixels, at the size a plain screen
// shows it.
TEST_F(TextureSwitchTest, ThumbnailsAreDrawnAtTheDevicePixels) {
    if (!InChildAtScale("2")) {
        return;
    }
    QTemporaryDir sharp;
    WriteTexture(sharp.path(), QStringLiteral("s_rgb.jpg"), QStringLiteral("s"),
                 QStringLiteral("Border"), QStringLiteral("Frames"), QStringLiteral("Sharp"),
                 LayerText(QStringLiteral("s_rgb.jpg")));
    // A thumbnail file of twice the chooser's size, with detail in every pixel.
    QImage file(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < file.height(); ++y) {
        for (int x = 0; x < file.width(); ++x) {
            file.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5) % 256, (y * 13) % 256));
        }
    }
    ASSERT_TRUE(file.save(sharp.path() + QStringLiteral("/s_thumb.png")));
    TextureSwitchControl chooser(Key::TBLy, QStringLiteral("Choose"), QStringLiteral("Border"),
                                 sharp.path());
    chooser.setParent(&window);
    chooser.move(200, 20);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));

    auto* icon = chooser.findChild<QLabel*>(QStringLiteral("textureSwitchIcon"));
    ASSERT_NE(icon, nullptr);
    const QPixmap shown = icon->pixmap();
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(shown.size(), QSize(200, 134));
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(100, 67));
    // The label draws those pixels one to one.
    const QImage grabbed = icon->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), QSize(200, 200));
    const QImage expected = shown.toImage().convertToFormat(QImage::Format_RGB32);
    // (Centred in whole logical pixels, so the picture may start a device row higher.)
    int best = 0;
    for (int top = 30; top <= 36; ++top) {
        int same = 0;
        for (int x = 0; x < 200; ++x) {
            same += grabbed.pixel(x, top + 60) == expected.pixel(x, 60) ? 1 : 0;
        }
        best = std::max(best, same);
    }
    EXPECT_GT(best, 190);

    // The grid's entry is the same picture.
    chooser.Popup()->DoSetup();
    ASSERT_EQ(chooser.Popup()->Textures().size(), 1u);
    EXPECT_EQ(chooser.Popup()->Textures()[0]->thumbnail.cacheKey(), shown.cacheKey());
    EXPECT_EQ(chooser.Popup()->TextureListWidget()->iconSize(), QSize(100, 100));
}

}  // namespace
