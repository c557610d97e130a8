#pragma once
// The editor window's tests: a real standalone image source over generated JPEG and TIFF files,
// the filter context over it, the factory neutral setting in the test's data folder, fresh
// preferences, and a window made the way the application makes it. The window's own start tasks
// (settings import, usage-report question, news feed) are off; a test of one turns it on in
// StartTasks() before it makes the window.

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/StandaloneHostAdapter.h"
#include "model/GeneralFilter.h"
#include "window/FilterWindow.h"

// The standalone image source, whose host kind a test may choose.
class TestImageSource : public StandaloneHostAdapter {
public:
    using StandaloneHostAdapter::SetHostKind;

    // While set, answers LoadFileViaImageIO in place of the files (an empty answer passes the
    // request on to them).
    std::function<std::shared_ptr<VLImageBuffer>(int id, ::PixelLayout& layout)> loadViaImageIO;
    std::shared_ptr<VLImageBuffer> LoadFileViaImageIO(int id, ::PixelLayout& layout) override {
        if (loadViaImageIO) {
            if (std::shared_ptr<VLImageBuffer> image = loadViaImageIO(id, layout)) {
                return image;
            }
        }
        return StandaloneHostAdapter::LoadFileViaImageIO(id, layout);
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window made and initialised as the application does (not shown).
    FilterWindow* MakeWindow();
    // Closes and deletes the window, as the program's end does.
    void DropWindow();

    // Writes `count` sample photographs named <stem><i>.<suffix> into the test's folder (or
    // `folder`) and answers their paths.
    QStringList WriteImages(int count, const QString& suffix, const QString& folder = QString());
    // Opens the files in the image source; the window adds them to its strip and, the first time,
    // shows the first of them.
    QList<int> OpenImages(const QStringList& paths);

    // The current set of the filter context.
    ParameterSet& Current() { return context_->CurrentParameters(); }

    QTemporaryDir dir_;
    TestImageSource adapter_;
    GeneralFilter* context_ = nullptr;
    std::unique_ptr<FilterWindow> window_;
};

// The preset catalogue reads the setting files anew (after a test wrote some).
void RescanCatalogue();

// Waits (processing events) until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Lets the timers queued until now with an interval of at most intervalMs run (with zero, what
// was posted too): a timer of that interval queued now fires after them. False when it did not
// fire within timeoutMs.
bool RunQueuedTimers(int intervalMs = 0, int timeoutMs = 5000);

// Counts the close events a widget receives: a window that defers its close asks itself again,
// one close event each time.
class CloseCounter : public QObject {
public:
    explicit CloseCounter(QWidget* watched) { watched->installEventFilter(this); }
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        closes += event->type() == QEvent::Close ? 1 : 0;
        return false;
    }
};
