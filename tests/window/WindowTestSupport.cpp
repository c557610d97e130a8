#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include "app/AppTestSupport.h"
#include "presets/SettingsManager.h"
#include "system/ProductInfo.h"
#include "tools/SampleFiles.h"
#include "window/WindowNeighbours.h"

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool RunQueuedTimers(int intervalMs, int timeoutMs) {
    bool ran = false;
    QTimer::singleShot(intervalMs, Qt::PreciseTimer, [&ran] { ran = true; });
    return WaitFor([&ran] { return ran; }, timeoutMs);
}

void WindowTest::SetUp() {
    QSettings settings(CompanyName(), ProductNameWithVersion());
    settings.clear();
    // The consent question was answered: the window asks nothing modal after it opens.
    settings.setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), false);
    settings.sync();
    // Nothing the window starts by itself can open a window before the test is ready for it; a
    // test of one of these tasks turns it on.
    StartTasks() = WindowStartTasks{false, false, false};
    IGeneralFilter* created = CreateGeneralFilter(&adapter_, 0);
    ASSERT_NE(created, nullptr);
    context_ = GeneralFilter::Instance();
    // The program starts from a whole setting; so do the tests.
    ParameterSet defaults;
    context_->GetFilter()->FillDefaultParameters(defaults);
    context_->ApplyHostParameters(defaults);
    ASSERT_FALSE(WriteFactorySetting(TestDataFolder(), QStringLiteral("Neutral"),
                                     QStringLiteral("Neutral"), 0)
                     .isEmpty());
    RescanCatalogue();
    CountNextModification() = true;
}

void RescanCatalogue() {
    SettingsManager* catalogue = SettingsManager::Instance();
    // A verification still on its way would apply its findings of the old files afterwards.
    const auto settle = [catalogue] {
        if (VerifyManifestThread* verification = catalogue->VerificationThread()) {
            verification->wait();
        }
        QCoreApplication::processEvents();
    };
    settle();
    QFile::remove(catalogue->ManifestPath());
    catalogue->Initialize();
    settle();
}

void WindowTest::TearDown() {
    window_.reset();
    Neighbours() = WindowNeighbours();
    SetSaveToFolderQuestionForTesting({});
    SetFileOpenQuestionForTesting({});
    StartTasks() = WindowStartTasks();
    DestroyGeneralFilter(context_);
    context_ = nullptr;
}

FilterWindow* WindowTest::MakeWindow() {
    window_ = std::make_unique<FilterWindow>(nullptr, Qt::Window);
    window_->Initialize();
    // The queued start: the window takes the open images and follows later additions.
    QCoreApplication::processEvents();
    return window_.get();
}

void WindowTest::DropWindow() {
    if (window_) {
        window_->close();
        window_.reset();
    }
}

QStringList WindowTest::WriteImages(int count, const QString& suffix, const QString& folder) {
    const QString target = folder.isEmpty() ? dir_.path() : folder;
    QDir().mkpath(target);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/photo%2.%3").arg(target).arg(i).arg(suffix);
        QString error;
        EXPECT_TRUE(
            WriteSampleImage(path, *MakeSampleScene(64, 48, 1, 0.02), QByteArray(), 72.0, &error))
            << error.toStdString();
        paths.append(path);
    }
    return paths;
}

QList<int> WindowTest::OpenImages(const QStringList& paths) {
    const QList<int> before = adapter_.FileIds();
    adapter_.AddFiles(paths);
    QList<int> added;
    for (const int id : adapter_.FileIds()) {
        if (!before.contains(id)) {
            added.append(id);
        }
    }
    // Without a window each new image still starts with the set that was current.
    if (!window_) {
        for (const int id : added) {
            if (adapter_.FileParameters(id).isEmpty()) {
                adapter_.SetFileParameters(id, Current());
            }
        }
    }
    return added;
}
