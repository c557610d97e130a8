#pragma once
// Fixtures of the preview subsystem's tests: one widget application on the test's private X
// server, a private settings store, a filter context over the sample photograph (or a generated
// picture of a given size) with the film filter's real pipelines, and message boxes and folder
// questions that never block.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRectF>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "preview/Preview.h"
#include "preview/PreviewMessage.h"
#include "preview/PreviewView.h"
#include "system/UsageValues.h"
#include "tests/render/test_preview_source.h"

QApplication& PreviewApp();

// What the replaced message box saw.
struct BoxLog {
    int shown = 0;
    QString lastTitle;
    QString lastText;
    // Runs inside the box (while it would be open).
    std::function<void()> whileOpen;
    static BoxLog& Instance();
};

class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A filter context over `picture` (replacing the previous one).
    void Open(std::shared_ptr<Image<unsigned char>> picture);
    // Applies a factory colour preset ("Cinema__Blockbuster Grade.f1s") from the build's share
    // tree.
    void ApplyColourPreset();

    QTemporaryDir settingsDir;
    std::unique_ptr<MemoryImageSource> source;
    IGeneralFilter* context = nullptr;
};

// The settings store the program's Preferences read, for checks and set-ups.
std::unique_ptr<QSettings> TestStore();

// Processes events until pred() holds or timeoutMs pass.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

// Lets the timers queued until now with an interval of at most intervalMs run (with zero, what
// was posted too): a timer of that interval queued now fires after them. False when it did not
// fire within timeoutMs.
bool RunQueuedTimers(int intervalMs = 0, int timeoutMs = 5000);

// A shown view on the scene, fitted (the filter's initial zoom), with the area of the image the
// scene last told the navigator.
struct ShownPreview {
    explicit ShownPreview(IHostAdapter* source, QSize size = QSize(400, 300));

    // Renders to the end: the scene's run is done and the whole-resolution pixmap is the one
    // drawn. With `setUpPass` the viewport is painted once first, before the scene's steps.
    bool Render(bool setUpPass = false);
    // The viewport as the screen shows it, in device pixels.
    QImage Grab();

    Preview scene;
    PreviewView view;
    QRectF footprint;
};
