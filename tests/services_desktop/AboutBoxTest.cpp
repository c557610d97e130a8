// The about box and the consent dialog on a real X server: what they show,
// how they close, and screenshots under the dark style sheet (written to
// <build>/tests/screenshots/ to look at). The machine description of a
// two-screen server.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include <gtest/gtest.h>

#include "DesktopTestSupport.h"
#include "resources/EmulsorResources.h"
#include "services/AboutBox.h"
#include "services/AnalyticsConsent.h"
#include "services/MachineSpecs.h"
#include "system/Preferences.h"
#include "tools/JapaneseTranslation.h"

namespace {

QStringList LabelTexts(const AboutBox& box) {
    QStringList texts;
    for (const AboutBoxLabel* label : box.findChildren<AboutBoxLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

// The size checks come after the window is exposed, since showing a window can still change its
// size. The Japanese part builds a second box, because the first was built with English texts.
TEST(AboutBox, ShowsTheVersionsCreditsAndLogosAtAFixedSize) {
    App();
    // App() makes this folder the "AppData" search path. A Credits.txt left there by
    // CreditsOfTheInstallationWin, for instance in a repeated or shuffled run, would take the
    // place of the built-in credits expected below.
    QDir(Root().path() + "/appdata").removeRecursively();
    QWidget parent;
    AboutBox box(&parent);
    const QStringList texts = LabelTexts(box);
    EXPECT_TRUE(texts.contains("Product Version: <b>" + AboutBox::ProductVersionString() +
                               " x64 Release</b>"))
        << texts.join(" | ").toStdString();
    // The Qt the program runs with.
    EXPECT_TRUE(texts.contains(QStringLiteral("Qt Version: <b>%1</b>").arg(qVersion())));
    QFile builtIn(":/credits.txt");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly | QIODevice::Text));
    // The file is decoded as Latin-1, so the box has to decode it the same way for the texts to be
    // equal.
    EXPECT_TRUE(texts.contains(QString::fromLatin1(builtIn.readAll())));
    int logos = 0;
    for (const AboutBoxLabel* label : box.findChildren<AboutBoxLabel*>()) {
        // A label counts as a logo when it carries a picture; the text labels add 0.
        logos += label->pixmap().isNull() ? 0 : 1;
    }
    EXPECT_EQ(logos, 2);

    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.windowFlags() & Qt::Window);
    EXPECT_FALSE(box.isSizeGripEnabled());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.size(), box.minimumSize());
    SaveScreenshot(&box, "about_box_en.png");
    {
        // The order matters: the language first, then the font chosen for it, then the box, which
        // takes its texts while being built. At the end of the block they go in reverse, so the
        // old font is back before the language is dropped.
        ScopedJapanese language;
        ASSERT_TRUE(language.Loaded());
        ScopedInterfaceFont font;
        AboutBox japanese(&parent);
        EXPECT_TRUE(LabelTexts(japanese).contains(QString::fromUtf8("製品バージョン: <b>") +
                                                  AboutBox::ProductVersionString() +
                                                  QString::fromUtf8(" x64 リリース版</b>")))
            << LabelTexts(japanese).join(" | ").toStdString();
        japanese.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&japanese));
        SaveScreenshot(&japanese, "about_box_ja.png");
    }
}

TEST(AboutBox, CreditsOfTheInstallationWin) {
    App();
    QDir().mkpath(Root().path() + "/appdata/AboutBox");
    QFile credits(Root().path() + "/appdata/AboutBox/Credits.txt");
    ASSERT_TRUE(credits.open(QIODevice::WriteOnly));
    // Each \xe9 is the single Latin-1 byte for é and is not valid UTF-8 here, so the expected
    // "René Café" appears only if the box reads the file as Latin-1.
    credits.write("Photographs: Ren\xe9 Caf\xe9\n");
    // Closing writes out the buffered text; without it the box could find an empty file.
    credits.close();
    AboutBox box(nullptr);
    EXPECT_TRUE(LabelTexts(box).contains(QString::fromUtf8("Photographs: René Café\n")));
}

TEST(AboutBox, ALeftClickAnywhereClosesItOtherButtonsDoNot) {
    App();
    struct Case {
        const char* where;
        Qt::MouseButton button;
        bool closes;
    };
    // Left clicks must close the box wherever they land. The right and middle buttons must leave
    // it open, on a label as well as beside it.
    const Case cases[] = {
        {"label", Qt::LeftButton, true},       {"logo", Qt::LeftButton, true},
        {"free area", Qt::LeftButton, true},   {"label", Qt::RightButton, false},
        {"free area", Qt::RightButton, false}, {"free area", Qt::MiddleButton, false},
    };
    for (const Case& c : cases) {
        AboutBox box(nullptr);
        // open() shows the dialog and returns at once, so the test can go on to send clicks;
        // exec() would block here.
        box.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QList<AboutBoxLabel*> labels = box.findChildren<AboutBoxLabel*>();
        const QString where = c.where;
        // The free area cases keep this target, a point near the corner of the box itself. The
        // loop moves it to the centre of the first label of the wanted kind: one with a picture
        // for "logo", one without for "label".
        QWidget* target = &box;
        QPoint point(2, 2);
        for (AboutBoxLabel* label : labels) {
            const bool logo = !label->pixmap().isNull();
            if ((where == "logo" && logo) || (where == "label" && !logo)) {
                target = label;
                point = label->rect().center();
                break;
            }
        }
        ASSERT_TRUE(target == &box || where != "free area");
        QTest::mouseClick(target, c.button, {}, point);
        if (c.closes) {
            // The wait ends as soon as the box is hidden; the 5 seconds are only the limit for a
            // failure.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 5000))
                << c.where << " " << int(c.button);
        } else {
            // The click is handled as it is sent; what it posted runs here.
            QCoreApplication::processEvents();
            EXPECT_TRUE(box.isVisible()) << c.where << " " << int(c.button);
        }
        if (c.closes) {
            EXPECT_EQ(box.result(), QDialog::Accepted);
        }
    }
}

TEST(ConsentDialog, ScreenshotsOfBothPages) {
    App();
    for (const auto& [japanese, name] :
         {std::pair{false, "consent_en.png"}, std::pair{true, "consent_ja.png"}}) {
        // Held in an optional so that it exists only in the Japanese pass, yet lives to the end of
        // that pass. It is declared before the font, which depends on the language.
        std::optional<ScopedJapanese> language;
        if (japanese) {
            language.emplace();
            ASSERT_TRUE(language->Loaded());
        }
        ScopedInterfaceFont font;
        // With the preferences emptied there is no stored answer, so the dialog opens in the
        // second pass too, although the first one clicked Accept.
        QSettings(Preferences().FileName(), QSettings::NativeFormat).clear();
        QWidget window;
        bool shown = false;
        // Before C++20 a lambda cannot capture a structured binding, so the name is copied to an
        // ordinary variable.
        const QString file = name;
        // RequestPermisionForAnalytics blocks in the dialog's own event loop. The timer is
        // therefore set before the call and fires inside that loop, where it finds the dialog,
        // takes the picture and closes it. If no dialog appears within 5 seconds, shown stays
        // false and the check after the call fails.
        QTimer::singleShot(0, [&shown, file] {
            QDialog* dialog = nullptr;
            if (!QTest::qWaitFor(
                    [&] {
                        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                        return dialog != nullptr && dialog->isVisible();
                    },
                    5000)) {
                return;
            }
            (void)QTest::qWaitForWindowExposed(dialog);
            QTest::qWait(100);
            SaveScreenshot(dialog, file);
            shown = true;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                // The caption is looked up through the translation, so the button is found in both
                // languages. Without this click the dialog would stay open and the call below
                // would not return.
                if (button->text() == QDialog::tr("Accept")) {
                    button->click();
                }
            }
        });
        RequestPermisionForAnalytics(&window);
        EXPECT_TRUE(shown);
    }
}

// Prints the machine description; runs only as the child below.
TEST(TwoScreens, Child) {
    // In an ordinary run the variable is unset and the test is skipped, since the screens would be
    // those of the surrounding server.
    if (qEnvironmentVariableIsEmpty("EMULSOR_SPECS_CHILD")) {
        GTEST_SKIP() << "runs only as the child of TwoScreens.BothAreDescribed";
    }
    App();
    for (const auto& [key, value] : MachineSpecValues()) {
        // The SPEC prefix sets these lines apart from the test framework's own output, which goes
        // to the same stream.
        std::printf("SPEC %s=%s\n", qPrintable(key), qPrintable(value));
    }
}

// A QApplication is tied to the display it was started on, so the two-screen server needs a second
// process. The test starts the server, waits for its number, runs this same program against it and
// searches the printed text.
TEST(TwoScreens, BothAreDescribed) {
    App();
    // An X server of its own with two screens; -displayfd writes its number once it is up.
    const QString displayFile = Root().path() + "/display";
    QProcess xvfb;
    // In the script "xvfb" is $0 and the file is $1. The shell opens the file as descriptor 3, and
    // exec then replaces the shell with Xvfb, so that terminate() below reaches the server and not
    // a shell around it.
    xvfb.start("bash", {"-c",
                        "exec 3>\"$1\"; exec Xvfb -displayfd 3 -screen 0 1280x800x24 -screen 1 "
                        "1024x768x24 -nolisten tcp",
                        "xvfb", displayFile});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    QByteArray display;
    // The shell creates the file empty before the server writes to it, so empty content means not
    // ready yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(displayFile);
            display = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            return !display.isEmpty();
        },
        20000));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("EMULSOR_SPECS_CHILD", "1");
    // The server writes a bare number, so "5" becomes the display name ":5".
    environment.insert("DISPLAY", ":" + QString::fromLatin1(display));
    // Replaces any inherited platform choice; under one such as "offscreen" the child would not
    // ask the X server for its screens.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(environment);
    // The filter limits the child to the one printing test, so it does not run this test again and
    // start further children.
    child.start(QApplication::applicationFilePath(), {"--gtest_filter=TwoScreens.Child"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    // The line break in the searched text closes the value, so a longer one such as 1280x8000
    // would not match.
    EXPECT_TRUE(output.contains("SPEC Screen_0=1280x800\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("SPEC Screen_1=1024x768\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("SPEC NumberOfScreens=2\n")) << output.toStdString();
    EXPECT_FALSE(output.contains("Screen_2"));
}

}  // namespace
