// OK, Cancel and closing by host kind: what is rendered, which unsaved flags clear, when the
// window asks before closing and what the application reads afterwards.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <functional>

#include "WindowTestSupport.h"
#include "app/AppTestSupport.h"
#include "app/MessageBoxPrompt.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "render/Renderer.h"
#include "services/AnalyticsConsent.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "tools/SampleFiles.h"
#include "window/WindowNeighbours.h"

namespace {

bool Unsaved(TestImageSource& adapter, int id) {
    const ParameterSet set = adapter.FileParameters(id);
    return !set.contains(Key::FUsC) || set.value(Key::FUsC).toBool();
}

// The mean of all samples of an image file.
double MeanLevel(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        return -1.0;
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            sum += row[x];
        }
    }
    return sum / (image.width() * image.height() * 3.0);
}

class OkTest : public WindowTest {};

TEST_F(OkTest, StandaloneCancelledSaveDialogRendersNothingAndKeepsEveryUnsavedFlag) {
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(2, QStringLiteral("jpg")));
    window->OnUIParameterChanged(Key::CFfd, 40);
    int asked = 0;
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>&) {
        ++asked;
        return std::optional<SaveToFolderOptions>();
    });
    ScopedRecordingPrompt prompt;
    window->OnOk();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/photo0_out.jpg"));
    for (const int id : ids) {
        EXPECT_TRUE(Unsaved(adapter_, id)) << id;
    }
    EXPECT_EQ(window->wasCancelled, 0);  // OK was pressed, and the window stays open
    EXPECT_TRUE(prompt->entries.isEmpty());
}

TEST_F(OkTest, StandaloneOkClearsOnlyTheImagesReallySavedAndReportsTheFailure) {
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(1, QStringLiteral("jpg")));
    // A plain file where the output folder should be: no image can be written there, not even
    // by root.
    const QString blocker = dir_.path() + "/not-a-folder";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>&) {
        SaveToFolderOptions choice;
        choice.processAll = true;
        choice.folder = blocker + "/";
        choice.suffix = QStringLiteral("_out");
        return std::optional<SaveToFolderOptions>(choice);
    });
    ScopedRecordingPrompt prompt;
    window->OnOk();
    EXPECT_TRUE(Unsaved(adapter_, ids.first()));
    ASSERT_FALSE(prompt->entries.isEmpty());
    EXPECT_TRUE(prompt->entries.last().request.text.contains(QStringLiteral("photo0.jpg")));

    // The same into a folder that takes it: saved, and the flag is cleared.
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>&) {
        SaveToFolderOptions choice;
        choice.processAll = true;
        choice.saveToOriginalFolder = true;
        choice.suffix = QStringLiteral("_out");
        return std::optional<SaveToFolderOptions>(choice);
    });
    window->OnOk();
    EXPECT_TRUE(QFileInfo::exists(dir_.path() + "/photo0_out.jpg"));
    EXPECT_FALSE(Unsaved(adapter_, ids.first()));
}

// Saved over itself, a ten-page TIFF would keep only its first page: OK refuses it with a message
// that names it, the file keeps every page byte for byte and its changes stay unsaved.
TEST_F(OkTest, StandaloneOkOverAMultiPageTiffRefusesItAndKeepsEveryPage) {
    FilterWindow* window = MakeWindow();
    const QString many = dir_.path() + "/many.tif";
    QString error;
    ASSERT_TRUE(WriteMultiPageTiff(many, 10, 40, 30, &error)) << error.toStdString();
    QFile file(many);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QList<int> ids = OpenImages({many});
    window->OnUIParameterChanged(Key::CFfd, 40);
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>&) {
        SaveToFolderOptions choice;
        choice.processAll = true;
        choice.saveToOriginalFolder = true;
        return std::optional<SaveToFolderOptions>(choice);
    });
    ScopedRecordingPrompt prompt;
    window->OnOk();
    ASSERT_FALSE(prompt->entries.isEmpty());
    const QString report = prompt->entries.last().request.text;
    EXPECT_TRUE(report.contains("Unable to save '" + many + "'")) << report.toStdString();
    EXPECT_TRUE(report.contains("10 pages")) << report.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(CountTiffPages(many), 10);
    EXPECT_TRUE(Unsaved(adapter_, ids.first()));
}

TEST_F(OkTest, StandaloneOkWritesExactlyTheImagesTheSaveDialogWasAskedAbout) {
    FilterWindow* window = MakeWindow();
    const QStringList paths = WriteImages(3, QStringLiteral("jpg"));
    QList<QByteArray> originals;
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        originals.append(file.readAll());
    }
    const QList<int> ids = OpenImages(paths);
    MultipleThumbnailsWidget* strip = window->batchStrip;
    ASSERT_TRUE(WaitFor([&] { return strip->count() == 3; }));
    strip->clearSelection();
    strip->item(1)->setSelected(true);
    QList<int> asked;
    // Beside the originals with no suffix: each output replaces its own photograph.
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>& selected) {
        asked = selected;
        strip->selectAll();  // the selection changes while the dialog is open
        SaveToFolderOptions choice;
        choice.saveToOriginalFolder = true;
        return std::optional<SaveToFolderOptions>(choice);
    });
    window->OnOk();
    EXPECT_EQ(asked, QList<int>{ids.at(1)});
    for (int i = 0; i < 3; ++i) {
        QFile file(paths.at(i));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll() == originals.at(i), i != 1) << i;
        EXPECT_EQ(Unsaved(adapter_, ids.at(i)), i != 1) << i;
    }
}

TEST_F(OkTest, PluginOkClearsEveryFlagStoresTheSetAndCloses) {
    adapter_.SetHostKind(3);
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(1, QStringLiteral("tif")));
    window->show();
    window->OnUIParameterChanged(Key::CFfd, 55);
    int closed = 0;
    QObject::connect(window, &FilterWindow::mainWindowClosed, [&] { ++closed; });
    ScopedRecordingPrompt prompt;
    window->OnOk();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->wasCancelled, 0);
    EXPECT_FALSE(Unsaved(adapter_, ids.first()));
    EXPECT_EQ(adapter_.FileParameters(ids.first()).value(Key::CFfd).toInt(), 55);
    EXPECT_TRUE(prompt->entries.isEmpty());  // nothing unsaved: no question
}

TEST_F(OkTest, PhotoManagerOkRendersEveryFileWithItsOwnSetting) {
    adapter_.SetHostKind(2);
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(2, QStringLiteral("jpg")));
    // Two different looks: a light and a strong filter density.
    ParameterSet first = adapter_.FileParameters(ids.at(0));
    first.insert(Key::CFfd, 0);
    adapter_.SetFileParameters(ids.at(0), first);
    ParameterSet second = adapter_.FileParameters(ids.at(1));
    second.insert(Key::CFfd, 100);
    second.insert(Key::CFfc, QStringLiteral("RGB: 0 0 255 "));
    adapter_.SetFileParameters(ids.at(1), second);
    const double before0 = MeanLevel(adapter_.FilePath(ids.at(0)));

    window->show();
    window->OnOk();
    ASSERT_EQ(window->wasCancelled, 0);
    // What the application does once the window has closed with OK.
    QList<int> rendered;
    QObject::connect(&adapter_, &IHostAdapter::RenderFiles, [&](QList<int> list) {
        rendered = list;
        RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString());
        Renderer().RenderFiles(&delegate, list);
    });
    adapter_.onOK();
    EXPECT_EQ(rendered, ids);
    const double after0 = MeanLevel(adapter_.FilePath(ids.at(0)));
    const double after1 = MeanLevel(adapter_.FilePath(ids.at(1)));
    EXPECT_GT(after0, 20.0);  // never a black picture
    EXPECT_GT(after1, 20.0);
    EXPECT_NEAR(after0, before0, 12.0);
    EXPECT_GT(std::abs(after1 - after0), 1.0);  // each with its own setting
}

class CloseTest : public WindowTest {};

TEST_F(CloseTest, AsksWhenAnImageHasUnsavedChangesAndContinueWorkingKeepsTheWindow) {
    FilterWindow* window = MakeWindow();
    OpenImages(WriteImages(1, QStringLiteral("jpg")));
    window->show();
    ScopedRecordingPrompt prompt;
    prompt->answers = {UserPrompt::kCancel};
    int closed = 0;
    QObject::connect(window, &FilterWindow::mainWindowClosed, [&] { ++closed; });
    window->close();
    ASSERT_EQ(prompt->entries.size(), 1);
    const UserPrompt::Request& asked = prompt->entries.first().request;
    EXPECT_EQ(asked.rejectButton, QStringLiteral("Continue Working"));
    EXPECT_EQ(asked.acceptButton, QStringLiteral("Discard Changes"));
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("There are unsaved changes.")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closed, 0);

    prompt->answers = {UserPrompt::kOk};
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(window->wasCancelled, 1);
}

TEST_F(CloseTest, SilentWhenTheWarningIsOff) {
    Preferences().SetUnsavedWarningEnabled(false);
    FilterWindow* window = MakeWindow();
    OpenImages(WriteImages(1, QStringLiteral("jpg")));
    window->show();
    ScopedRecordingPrompt prompt;
    window->close();
    EXPECT_TRUE(prompt->entries.isEmpty());
    EXPECT_FALSE(window->isVisible());
}

// Two close requests right after the window appeared, while its thumbnails are made and before
// its first question (the usage-report one) came up: the close waits for the answer, then goes
// through once. The application ends a hidden window as soon as it hears of the close, and would
// take the open question with it.
TEST_F(CloseTest, CloseRequestsBeforeTheFirstQuestionWaitForItsAnswer) {
    QSettings(CompanyName(), ProductNameWithVersion())
        .remove(QStringLiteral("FilterDialog/AnalyticsEnabled"));
    // The thumbnails are done once the question is up; it is answered once the window has
    // asked itself to close twice more while it is up.
    QString question;
    int closesAtQuestion = -1;
    QTimer answer;
    FilterWindow* window = MakeWindow();
    CloseCounter closes(window);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            return;
        }
        Neighbours().thumbnails.busy = false;
        if (closesAtQuestion < 0) {
            closesAtQuestion = closes.closes;
        } else if (closes.closes >= closesAtQuestion + 2) {
            question = modal->objectName();
            modal->reject();
        }
    });
    answer.start(10);
    window->show();
    int closed = 0;
    // As the application: a window that told of its close ends once it is hidden.
    std::function<void()> endOnceHidden = [&] {
        if (window_ && window_->isVisible()) {
            QTimer::singleShot(5, endOnceHidden);
        } else {
            window_.reset();
        }
    };
    QObject::connect(window, &FilterWindow::mainWindowClosed, [&] {
        ++closed;
        endOnceHidden();
    });
    Neighbours().thumbnails.busy = true;
    window->close();
    // The second request comes while the first one's retry is on its way.
    ASSERT_TRUE(WaitFor([&] { return closes.closes >= 2; }));
    window->close();
    // The question comes up as the window's start task brings it (here at once, not after the
    // task's delay, which a slow build may already have used up inside MakeWindow).
    QTimer::singleShot(0, window, [window] { RequestPermisionForAnalytics(window); });
    EXPECT_TRUE(WaitFor([&] { return !window_; }));
    EXPECT_EQ(question, QStringLiteral("AnalyticsConsent"));
    EXPECT_EQ(closed, 1);
}

// The application ends a window that is hidden when it closes as soon as it hears of it.
TEST_F(CloseTest, AHiddenWindowThatClosesMayEndAsItTellsOfIt) {
    FilterWindow* window = MakeWindow();
    window->show();
    window->hide();
    int closed = 0;
    QObject::connect(window, &FilterWindow::mainWindowClosed, [&] {
        ++closed;
        window_.reset();
    });
    window->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window_);
}

TEST_F(CloseTest, ARunningThumbnailRenderDefersTheCloseUntilItStops) {
    FilterWindow* window = MakeWindow();
    window->show();
    Neighbours().thumbnails.busy = true;
    CloseCounter closes(window);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Neighbours().thumbnails.abort);
    // It asks itself again while the render runs, and stays.
    ASSERT_TRUE(WaitFor([&] { return closes.closes >= 3; }));
    EXPECT_TRUE(window->isVisible());
    Neighbours().thumbnails.busy = false;
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
}

// Escape and the close box of the question mean Continue Working.
TEST(UnsavedQuestionBox, EscapePressesContinueWorking) {
    UserPrompt::Request request;
    request.text = QStringLiteral("There are unsaved changes.");
    request.rejectButton = QStringLiteral("Continue Working");
    request.acceptButton = QStringLiteral("Discard Changes");
    std::unique_ptr<QMessageBox> box = MakePromptMessageBox(request);
    ASSERT_EQ(box->buttons().size(), 2);
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Continue Working"));
    box->show();
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_EQ(PromptAnswerOf(request, *box, box->result()), UserPrompt::kCancel);
    // Unattended runs discard, so that a windowless end never hangs on the question.
    EXPECT_EQ(StandardErrorPrompt::UnattendedAnswer(request), UserPrompt::kOk);
}

}  // namespace
