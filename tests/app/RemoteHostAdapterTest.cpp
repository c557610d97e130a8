// RemoteHostAdapter in the test process, linked to linkpeer playing the plug-in ("attach"): the
// interactive flow, the tiled source read and its cancel, the parameter record's size, the mask
// and the pyramid, the colour services, the write-back, the raise message.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "hostlink/RemoteHostAdapter.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink_transport/ShmNames.h"
#include "platform/ProcessInfo.h"

namespace {

// An RGB image whose samples tell their place.
std::uint8_t Sample(int x, int y, int c) {
    // The sum wraps modulo 256, so Sample(29, 39, 2) is 87 + 273 + 100 = 460, stored as 204. The
    // tests call the same function for the expected values, so nothing but the formula has to
    // agree.
    return static_cast<std::uint8_t>(x * 3 + y * 7 + c * 50);
}

// One session at a time: a double process working in folder_ and the adapter linked to it.
// WriteImage comes before Attach, since the double is started on that folder. A test that runs
// several sessions clears output_ and resets adapter_ between them.
class RemoteHostAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // Also reached when an ASSERT left a test half way. The adapter goes first, so the double is
    // not waited for while this end of the link is still held; the wait is bounded, so a stuck
    // double cannot hang the run.
    void TearDown() override {
        adapter_.reset();
        if (peer_.state() != QProcess::NotRunning) {
            peer_.waitForFinished(5000);
        }
    }

    // 16-bit samples are the 8-bit ones times 128 (which narrows back exactly).
    void WriteImage(int width, int height, int bytesPerSample = 1) {
        QFile raw(folder_.path() + "/image.raw");
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        // The header is four 32-bit integers, 16 bytes in all: width, height, bytes per sample and
        // channel count. The samples follow interleaved, top row first.
        const std::int32_t header[4] = {width, height, bytesPerSample, 3};
        raw.write(reinterpret_cast<const char*>(header), sizeof header);
        QByteArray rows;
        // The cast comes before the multiplication so that the product is formed in 64 bits where
        // qsizetype has them, not in int.
        rows.reserve(static_cast<qsizetype>(width) * height * 3 * bytesPerSample);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const std::uint16_t v = Sample(x, y, c);
                    if (bytesPerSample == 1) {
                        rows.append(static_cast<char>(v));
                    } else {
                        // The largest value is 255 * 128 = 32640, which stays below the 32768 that
                        // stands for full in the 16-bit mask test.
                        const std::uint16_t wide = static_cast<std::uint16_t>(v * 128);
                        rows.append(reinterpret_cast<const char*>(&wide), 2);
                    }
                }
            }
        }
        raw.write(rows);
        // Opening for writing creates the record file or empties one left by an earlier case in
        // the same folder; the temporary QFile closes it at once.
        QFile(folder_.path() + "/setting.rec").open(QIODevice::WriteOnly);
    }

    // Starts the plug-in double and makes the program's end from its announcement.
    void Attach(const QStringList& arguments, SessionTimeouts timeouts = {},
                const std::function<void(const QString& link)>& beforeServing = {}) {
        // Once started, the double prints a line "attach", the link name and a number, and the
        // adapter is built from those two. An ASSERT in here returns from Attach alone, leaving
        // adapter_ empty.
        peer_.start(EMULSOR_LINKPEER, QStringList{"plugin", "attach", folder_.path()} + arguments);
        ASSERT_TRUE(peer_.waitForStarted());
        // Until the double announces its link; the bound only ends a double that never does.
        QString line;
        QElapsedTimer clock;
        clock.start();
        // Three ways out: the announcement arrived, a minute passed, or the process ended. The
        // short wait inside lets the clock and the process state be looked at again about every 50
        // ms.
        while (!line.startsWith("attach ") && clock.elapsed() < 60000 &&
               peer_.state() == QProcess::Running) {
            if (peer_.canReadLine() || peer_.waitForReadyRead(50)) {
                // Reading stops at the announcement, so report lines that came in the same burst
                // stay buffered in the process for Lines().
                while (peer_.canReadLine() && !line.startsWith("attach ")) {
                    line = QString::fromUtf8(peer_.readLine()).trimmed();
                }
            }
        }
        ASSERT_TRUE(line.startsWith("attach ")) << line.toStdString();
        link_ = line.section(' ', 1, 1);
        // The hook runs when the link name is known but no adapter exists yet, the one moment at
        // which a test can occupy names before the adapter uses them.
        if (beforeServing) {
            beforeServing(link_);
        }
        // Set after the caller's values, so this one is 10 ms in every test whatever was passed
        // in.
        timeouts.startedPollMs = 10;
        adapter_ =
            std::make_unique<RemoteHostAdapter>(link_, line.section(' ', 2, 2).toInt(), timeouts);
    }

    // The background work ends: the global pool is idle once the events it posted are delivered
    // (a pyramid step starts the next one from the event queue).
    bool BackgroundEnded() {
        // Waiting for the pool alone could return between two steps, while the event that starts
        // the next one is still queued. Each round therefore drains the pool, lets the queue run
        // once and then looks at the pool again; the round count bounds work that keeps
        // restarting.
        for (int round = 0; round < 1000; ++round) {
            if (!QThreadPool::globalInstance()->waitForDone(10000)) {
                return false;
            }
            bool delivered = false;
            // A zero timer fires from the event loop, so seeing it proves that the loop has run
            // since the pool went idle.
            QTimer::singleShot(0, [&delivered] { delivered = true; });
            if (!WaitFor([&] { return delivered; })) {
                return false;
            }
            if (QThreadPool::globalInstance()->activeThreadCount() == 0) {
                return true;
            }
        }
        return false;
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
        // The event loop runs between the checks, which queued signals and timers need; a plain
        // sleep would hold them back.
        return QTest::qWaitFor(done, ms);
    }

    // Until the image has been announced and the double's own question (14) answered: the double
    // serves from then on.
    void WaitUntilServed() {
        // Creating the spy after Attach is early enough: Attach does not run the event loop, so an
        // announcement delivered through it is still to come.
        QSignalSpy added(adapter_.get(), &IHostAdapter::FilesAdded);
        ASSERT_TRUE(WaitFor([&] { return added.count() == 1 && Lines().contains("record 13"); }));
    }

    // A session with the double serving an RGB image of width x height: started, announced and
    // ready for requests.
    void Serve(int width, int height, int depth, const QStringList& options,
               SessionTimeouts timeouts = {}) {
        WriteImage(width, height, depth);
        // Counts such as the number of "square" lines are taken over the whole of output_, so each
        // session has to start from an empty report.
        output_.clear();
        Attach(QStringList{"serve"} + options, timeouts);
        WaitUntilServed();
    }

    // Tells the double that the run is over and waits for its end.
    void EndSession() {
        // The order matters: the adapter must still exist to pass the message on, and it is kept
        // until the double has ended by itself.
        adapter_->onFinishedRendering(1, 0);
        ASSERT_TRUE(peer_.waitForFinished(5000));
        adapter_.reset();
    }

    // The double's report lines so far.
    QStringList Lines() {
        // Reads until the double has been quiet for 50 ms, so a line that is just being sent is
        // still caught. The text accumulates in output_, which means that a later call returns the
        // earlier lines too.
        while (peer_.waitForReadyRead(50)) {
        }
        output_ += QString::fromUtf8(peer_.readAllStandardOutput());
        return output_.split('\n', Qt::SkipEmptyParts);
    }

    // Members are destroyed in reverse order: the adapter before the process, and the process
    // before the folder it works in.
    QTemporaryDir folder_;
    QProcess peer_;
    // Kept so that a test can look for shared memory named after the link once the adapter is
    // gone.
    QString link_;
    QString output_;
    std::unique_ptr<RemoteHostAdapter> adapter_;
};

TEST_F(RemoteHostAdapterTest, StartShowsTheWindowAndOkOrCancelReachThePlugIn) {
    struct Case {
        bool accept;
        const char* sent;
        // How often hideUI is expected: once after OK, not at all after Cancel. Both ways end in
        // exitApplication.
        int hides;
    };
    for (const Case c : {Case{true, "got 5", 1}, Case{false, "got 6", 0}}) {
        SCOPED_TRACE(c.sent);
        WriteImage(40, 30);
        output_.clear();
        Attach({"interactive"});
        // The spies are connected before the event loop first runs for this adapter, so signals
        // delivered through the loop are counted from the first one.
        QSignalSpy shown(adapter_.get(), &IHostAdapter::showUI);
        QSignalSpy hidden(adapter_.get(), &IHostAdapter::hideUI);
        QSignalSpy quit(adapter_.get(), &IHostAdapter::exitApplication);
        ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));
        EXPECT_TRUE(adapter_->HasStarted());
        EXPECT_EQ(adapter_->ImageBounds(), PixelRect(0, 0, 40, 30));
        if (c.accept) {
            adapter_->onOK();
        } else {
            adapter_->onCancel();
        }
        ASSERT_TRUE(WaitFor([&] { return quit.count() == 1; }));
        EXPECT_EQ(hidden.count(), c.hides);
        EXPECT_TRUE(WaitFor([&] { return Lines().contains(c.sent); }));
        peer_.waitForFinished(5000);
        adapter_.reset();
    }
}

TEST_F(RemoteHostAdapterTest, ASourceReadFetchesSquaresBottomRowFirst) {
    // With squares of 500, a side of 1001 leaves a remainder of one pixel, so both full and
    // one-pixel squares occur: three columns by three rows, nine requests.
    WriteImage(1001, 1001);
    Attach({"serve"});
    QSignalSpy added(adapter_.get(), &IHostAdapter::FilesAdded);
    ASSERT_TRUE(WaitFor([&] { return added.count() == 1 && Lines().contains("record 13"); }))
        << "14 answers the record of NLnl alone";

    VLImageBuffer out(adapter_->ImageBounds(), 1, 3);
    ASSERT_EQ(adapter_->ReadSourcePixels(out), VLResult::kSuccess);
    const QStringList squares = Lines().filter("square");
    // The numbers are left, right, top and bottom, then a flag that is 1 for the first square
    // alone. Rows are cut from the bottom edge, 501 to 1001, 1 to 501 and 0 to 1, so the one-pixel
    // row lies at the top while the one-pixel column lies at the right.
    const QStringList expected = {
        "square 0 500 501 1001 1", "square 500 1000 501 1001 0", "square 1000 1001 501 1001 0",
        "square 0 500 1 501 0",    "square 500 1000 1 501 0",    "square 1000 1001 1 501 0",
        "square 0 500 0 1 0",      "square 500 1000 0 1 0",      "square 1000 1001 0 1 0"};
    EXPECT_EQ(squares.join(" | ").toStdString(), expected.join(" | ").toStdString());
    int wrong = 0;
    // Five points in five different squares, on both sides of the column boundary at x = 1000 and
    // in the one-pixel top row, so a square put in the wrong place shows.
    for (const auto& [x, y] : {std::pair{0, 0}, {999, 1000}, {1000, 0}, {500, 500}, {1000, 1000}}) {
        for (int c = 0; c < 3; ++c) {
            wrong += out.PixelAddress(x, y)[c] != Sample(x, y, c);
        }
    }
    EXPECT_EQ(wrong, 0);
    // Later reads are served from the cache.
    VLImageBuffer part(PixelRect(10, 20, 30, 40), 1, 3);
    EXPECT_EQ(adapter_->ReadSourcePixels(part), VLResult::kSuccess);
    // Still the nine requests of the first read. The pixel checked next, (29, 39), is the last one
    // inside the part, since right and bottom bounds are exclusive.
    EXPECT_EQ(Lines().filter("square").size(), 9);
    EXPECT_EQ(part.PixelAddress(29, 39)[2], Sample(29, 39, 2));
    EndSession();
}

TEST_F(RemoteHostAdapterTest, TheHeldSourceIsTheCacheOfOneReadOfEverySquare) {
    Serve(1001, 1001, 1, {});
    const VLImageBuffer* held = nullptr;
    // Another size or depth is not held: nothing is read for it.
    EXPECT_EQ(adapter_->HeldSourcePixels(QSize(500, 500), 1, held), VLResult::kSuccess);
    // Success with a null pointer means that nothing is held in this form, so a caller has to test
    // the pointer as well as the result.
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(adapter_->HeldSourcePixels(QSize(1001, 1001), 2, held), VLResult::kSuccess);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(Lines().filter("square").size(), 0);

    ASSERT_EQ(adapter_->HeldSourcePixels(QSize(1001, 1001), 1, held), VLResult::kSuccess);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->bounds, adapter_->ImageBounds());
    int wrong = 0;
    for (const auto& [x, y] : {std::pair{0, 0}, {999, 1000}, {1000, 0}, {500, 500}, {1000, 1000}}) {
        for (int c = 0; c < 3; ++c) {
            wrong += held->PixelAddress(x, y)[c] != Sample(x, y, c);
        }
    }
    EXPECT_EQ(wrong, 0);
    // The same cache again, and for the copies: no square is read twice.
    const VLImageBuffer* again = nullptr;
    EXPECT_EQ(adapter_->HeldSourcePixels(QSize(1001, 1001), 1, again), VLResult::kSuccess);
    // The same address, not merely equal pixels: the caller gets the cache itself, which belongs
    // to the adapter.
    EXPECT_EQ(again, held);
    VLImageBuffer part(PixelRect(10, 20, 30, 40), 1, 3);
    EXPECT_EQ(adapter_->ReadSourcePixels(part), VLResult::kSuccess);
    EXPECT_EQ(Lines().filter("square").size(), 9);
    EndSession();

    // A read the editor cancels holds nothing and answers as the copying read does.
    Serve(1001, 1001, 1, {"cancel-square=2"});
    EXPECT_EQ(adapter_->HeldSourcePixels(QSize(1001, 1001), 1, held), VLResult::kAborted);
    // The pointer still had the first session's address before the call, so this also shows that a
    // failed read clears it.
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(adapter_->ImageReadFailed());
    QSignalSpy quit(adapter_.get(), &IHostAdapter::exitApplication);
    ASSERT_TRUE(WaitFor([&] { return quit.count() == 1; }));
    // The second square was answered with the cancel, and the other seven were not asked for. The
    // double then ends without being told that the run is over.
    EXPECT_EQ(Lines().filter("square").size(), 2);
    ASSERT_TRUE(peer_.waitForFinished(5000));
    adapter_.reset();
}

TEST_F(RemoteHostAdapterTest, DepthsAndTheMaskFollowTheImage) {
    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        Serve(30, 20, depth, {});
        // An 8-bit destination is served from either depth; a wider one than the source never.
        VLImageBuffer narrow(PixelRect(0, 0, 30, 20), 1, 3);
        EXPECT_EQ(adapter_->ReadSourcePixels(narrow), VLResult::kSuccess);
        // Sample(29, 19, 1) is 87 + 133 + 50 = 270, stored as 14. From the 16-bit source it
        // arrives as 14 * 128 = 1792 and has to narrow to 14 again.
        EXPECT_EQ(narrow.PixelAddress(29, 19)[1], Sample(29, 19, 1));
        VLImageBuffer wide(PixelRect(0, 0, 30, 20), 2, 3);
        EXPECT_EQ(adapter_->ReadSourcePixels(wide),
                  depth == 2 ? VLResult::kSuccess : VLResult::kError);
        // No mask in the editor: one request, then a fully selected cache for the session.
        const std::shared_ptr<VLImageBuffer> mask = adapter_->MaskBuffer();
        ASSERT_TRUE(mask);
        // Zeroed first because the copy below fills one or two bytes of it; on a little-endian
        // machine these are the low ones, so the number reads as the sample itself.
        unsigned full = 0;
        std::memcpy(&full, mask->PixelAddress(29, 19), static_cast<size_t>(depth));
        EXPECT_EQ(full, depth == 1 ? 255u : 32768u);
        VLImageBuffer part(PixelRect(5, 5, 10, 10), 1, 1);
        EXPECT_EQ(adapter_->ReadMask(part.bounds, part), VLResult::kSuccess);
        // At 16 bits full selection is 32768, which divided by 128 gives 256, one more than a byte
        // holds; the 8-bit answer has to be 255 all the same.
        EXPECT_EQ(part.PixelAddress(9, 9)[0], 255);
        EXPECT_EQ(Lines().filter("mask").size(), 1);
        // The 30 x 20 image fits in one square, which serves the reads of both depths; the refused
        // 16-bit read of an 8-bit source adds no request.
        EXPECT_EQ(Lines().filter("square").size(), 1);
        EndSession();
    }
}

TEST_F(RemoteHostAdapterTest, ParameterBlocksWithBadNamesAreRefused) {
    WriteImage(8, 8);
    Attach({"serve", "bad-names=1"});
    ASSERT_TRUE(WaitFor([&] { return Lines().contains("get -1"); }));
    EXPECT_TRUE(WaitFor([&] { return Lines().contains("set -1"); }));
    // The refused block leaves nothing behind: file 1 has the same record as one without settings.
    EXPECT_EQ(adapter_->FileParameters(1), EmptySettingsRecord());
    EndSession();
}

TEST_F(RemoteHostAdapterTest, ACancelInTheEditorEndsTheReadWithOneCancelRequest) {
    Serve(1001, 1001, 1, {"cancel-square=2"});
    VLImageBuffer out(adapter_->ImageBounds(), 1, 3);
    EXPECT_EQ(adapter_->ReadSourcePixels(out), VLResult::kAborted);
    EXPECT_TRUE(adapter_->ImageReadFailed());
    QSignalSpy quit(adapter_.get(), &IHostAdapter::exitApplication);
    ASSERT_TRUE(WaitFor([&] { return quit.count() == 1; }));
    // One cancel message, although the read fails first and the program's exit follows from it
    // later.
    EXPECT_EQ(Lines().filter("got 6").size(), 1);
    EXPECT_EQ(Lines().filter("square").size(), 2);
    ASSERT_TRUE(peer_.waitForFinished(5000));
    adapter_.reset();
    // Looked up after the adapter is destroyed, since its blocks may exist as long as it does. An
    // empty answer means that no name with this prefix is left.
    EXPECT_EQ(ShmNamesStartingWith("In" + link_.toStdString()), "");
}

TEST_F(RemoteHostAdapterTest, ColourServicesAskTheEditorOncePerValue) {
    // The codes are answered one per image request, in this order, and the loop further down
    // expects them as out of memory, aborted, error and success.
    Serve(8, 8, 1, {"convert-image=-12100,-128,5,0"});

    HostColor out{9, 9, 9, 9};
    adapter_->ConvertColor(2, {1, 2, 3, 4}, 2, out);
    EXPECT_EQ(out, (HostColor{1, 2, 3, 4})) << "equal modes copy";
    EXPECT_TRUE(Lines().filter("convert").isEmpty()) << "and send nothing";
    // A value never asked before in this process (the cache is process-wide).
    adapter_->ConvertColor(0, {101, 202, 303, 404}, 3, out);
    // The double's answer is one more in each component, 101 to 102 and so on, which tells a real
    // answer from a plain copy of the input.
    EXPECT_EQ(out, (HostColor{102, 203, 304, 405}));
    adapter_->ConvertColor(0, {101, 202, 303, 404}, 3, out);
    EXPECT_EQ(out, (HostColor{102, 203, 304, 405}));
    EXPECT_EQ(Lines().filter("convert").size(), 1) << "the repeat comes from the cache";
    // Fill the cache past its limit: the next new value empties it, so the first is asked again.
    for (std::uint16_t i = 0; i < 1001; ++i) {
        adapter_->ConvertColor(4, {i, 0, 0, 0}, 0, out);
    }
    // Counted after the fill, so the check below depends on the one repeated value and not on how
    // many requests the fill made.
    const qsizetype asked = Lines().filter("convert").size();
    adapter_->ConvertColor(0, {101, 202, 303, 404}, 3, out);
    EXPECT_EQ(Lines().filter("convert").size(), asked + 1);

    // Image conversions: the two local pairs, then a refused one that keeps the image.
    auto rgb = std::make_shared<Image<unsigned char>>(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                                      PixelRect(0, 0, 1, 1));
    rgb->buffer.data[0] = 10;
    rgb->buffer.data[1] = 200;
    rgb->buffer.data[2] = 30;
    std::shared_ptr<Image<unsigned char>> image = rgb;
    EXPECT_EQ(
        adapter_->ConvertImageColorSpace(image, PixelLayout(PixelLayout::kModeGray, 1, false)),
        VLResult::kSuccess);
    // The gray value is the green sample as it stands; an average of the three would be (10 + 200
    // + 30) / 3 = 80.
    EXPECT_EQ(image->buffer.data[0], 200);
    auto gray = std::make_shared<Image<unsigned char>>(
        PixelLayout(PixelLayout::kModeGray, 1, false), PixelRect(0, 0, 1, 1));
    gray->buffer.data[0] = 77;
    image = gray;
    EXPECT_EQ(adapter_->ConvertImageColorSpace(image, PixelLayout(PixelLayout::kModeRGB, 3, false)),
              VLResult::kSuccess);
    EXPECT_EQ(image->buffer.data[2], 77);
    EXPECT_TRUE(Lines().filter("image").isEmpty());
    // Through the editor (32): its codes normalised; a refused conversion keeps the image.
    for (const VLResult expected :
         {VLResult::kOutOfMemory, VLResult::kAborted, VLResult::kError, VLResult::kSuccess}) {
        SCOPED_TRACE(expected.Value());
        // A successful conversion puts a new image into the pointer and leaves the old one alone,
        // so rgb can be the source of every round.
        image = rgb;
        EXPECT_EQ(
            adapter_->ConvertImageColorSpace(image, PixelLayout(PixelLayout::kModeLab, 3, false)),
            expected);
        if (expected == VLResult::kSuccess) {
            ASSERT_NE(image, rgb);
            EXPECT_EQ(image->layout.mode, PixelLayout::kModeLab);
            // The source has 30 here, so 7 shows that the pixels came from the conversion and not
            // just the layout.
            EXPECT_EQ(image->buffer.data[2], 7);
        } else {
            EXPECT_EQ(image, rgb);
            EXPECT_EQ(rgb->buffer.data[1], 200);
        }
    }
    EXPECT_EQ(Lines().filter("image").size(), 4);

    // Display correction in place, the offset's negative part dropped.
    Image<unsigned char> shown(PixelLayout(PixelLayout::kModeRGB, 3, false), PixelRect(0, 0, 2, 2));
    std::fill_n(shown.buffer.data, shown.buffer.rowBytes * 2, 5);
    // The offset moves the 2 x 2 image to where it is displayed. The -5 becomes 0 and the 3 stays,
    // so the request covers 0 to 2 across and 3 to 5 down.
    adapter_->ColorCorrectForDisplay(shown, QPoint(-5, 3), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Lines().contains("correct 0 2 3 5 1"); }));
    EXPECT_EQ(shown.buffer.data[0], 250);

    // Progress is sent in thousandths and cut, not rounded: 0.4567 becomes 456.
    adapter_->SetProgress(0.4567, QString());
    ASSERT_TRUE(WaitFor([&] { return Lines().contains("progress 456"); }));
    EndSession();
}

TEST_F(RemoteHostAdapterTest, BlocksLeftUnderTheBareLinkNameDoNotStopTheSession) {
    // Link names come from a small range: a crashed program's (or another session's) blocks may
    // still hold this link's bare names.
    WriteImage(8, 8);
    // Held in the test's scope so that the names stay taken until the session has ended.
    std::vector<std::unique_ptr<IPCMemoryBuffer>> stale;
    Attach({"serve"}, {}, [&](const QString& link) {
        for (const char* prefix : {"OutData", "CCOutBuffer", "CCInBuffer"}) {
            stale.push_back(
                std::make_unique<IPCMemoryBuffer>(prefix, link.toStdString(), 16, true));
        }
    });
    WaitUntilServed();
    // The correction makes blocks of its own beside the stale ones and is carried out.
    Image<unsigned char> shown(PixelLayout(PixelLayout::kModeRGB, 3, false), PixelRect(0, 0, 2, 2));
    std::fill_n(shown.buffer.data, shown.buffer.rowBytes * 2, 5);
    adapter_->ColorCorrectForDisplay(shown, QPoint(0, 0), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Lines().contains("correct 0 2 0 2 1"); }))
        << Lines().join('\n').toStdString();
    EXPECT_EQ(shown.buffer.data[0], 250);
    EndSession();
}

TEST_F(RemoteHostAdapterTest, ARefusedDisplayCorrectionLeavesThePixels) {
    WriteImage(8, 8);
    Attach({"serve", "correct=5"});
    ASSERT_TRUE(WaitFor([&] { return Lines().contains("record 13"); }));
    Image<unsigned char> shown(PixelLayout(PixelLayout::kModeRGB, 3, false), PixelRect(0, 0, 2, 2));
    std::fill_n(shown.buffer.data, shown.buffer.rowBytes * 2, 5);
    adapter_->ColorCorrectForDisplay(shown, QPoint(1, 2), nullptr);
    // The request was made, for 1 to 3 across and 2 to 4 down; what the refusal prevents is the
    // change to the pixels.
    EXPECT_TRUE(WaitFor([&] { return Lines().contains("correct 1 3 2 4 1"); }));
    EXPECT_EQ(shown.buffer.data[0], 5);
    EndSession();
}

TEST_F(RemoteHostAdapterTest, AWriteWaitsForTheAnswerToThePreviousOne) {
    struct Case {
        const char* option;
        VLResult second;
        VLResult third;
    };
    // Unanswered: the next write gives up; refused: every later write fails.
    for (const Case c : {Case{"no-write-answer=1", VLResult::kError, VLResult::kError},
                         Case{"fail-write=-1", VLResult::kError, VLResult::kError},
                         Case{"fail-write=0", VLResult::kSuccess, VLResult::kSuccess}}) {
        SCOPED_TRACE(c.option);
        SessionTimeouts timeouts;
        // Shortened so that the case without an answer gives up quickly instead of running through
        // the default limits.
        timeouts.writeTakeMs = 50;
        timeouts.writeWaitMs = 300;
        Serve(20, 10, 1, {c.option}, timeouts);
        VLImageBuffer rows(PixelRect(0, 0, 20, 5), 1, 3);
        std::fill_n(rows.data, rows.rowBytes * 5, 9);
        // The first write succeeds in all three cases, even where the double refuses it, because
        // its answer is looked at when the next write begins. A failure therefore shows one call
        // late.
        EXPECT_EQ(adapter_->WriteResult(rows), VLResult::kSuccess);
        EXPECT_EQ(adapter_->WriteResult(rows), c.second);
        EXPECT_EQ(adapter_->WriteResult(rows), c.third);
        EndSession();
    }
}

TEST_F(RemoteHostAdapterTest, WrittenRegionsReachThePlugInWholeAndAsWindows) {
    Serve(20, 10, 1, {});
    // Rows of 60 bytes fill the block's rows exactly; the window's rows are longer.
    VLImageBuffer top(PixelRect(0, 0, 20, 5), 1, 3);
    VLImageBuffer wide(PixelRect(0, 5, 30, 10), 1, 3);
    for (VLImageBuffer* b : {&top, &wide}) {
        for (int y = b->bounds.top; y < b->bounds.bottom; ++y) {
            for (int x = b->bounds.left; x < b->bounds.right; ++x) {
                // Inside the image this is the pixel's index, at most 9 * 20 + 19 = 199, so it
                // fits in a byte without wrapping.
                std::fill_n(b->PixelAddress(x, y), 3, static_cast<unsigned char>(y * 20 + x));
            }
        }
    }
    // It covers the left 20 columns of wide but keeps the row length of 30 pixels, at least 90
    // bytes. A writer that took the rows as packed would run into columns 20 to 29.
    const VLImageBuffer window(wide.data, wide.rowBytes, 1, 3, PixelRect(0, 5, 20, 10));
    ASSERT_NE(window.rowBytes, 60);
    EXPECT_EQ(adapter_->WriteResult(top), VLResult::kSuccess);
    EXPECT_EQ(adapter_->WriteResult(window), VLResult::kSuccess);
    // The session is ended before the file is read, so the double has finished writing it.
    EndSession();

    QFile written(folder_.path() + "/result.raw");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Skips a 16-byte header of the size that WriteImage writes.
    const QByteArray pixels = written.readAll().mid(16);
    ASSERT_EQ(pixels.size(), 20 * 10 * 3);
    for (int i = 0; i < pixels.size(); ++i) {
        // Three samples share a pixel index: sample 359 belongs to pixel 119, which is x = 19 in
        // row 5, the last one in the window's first row.
        ASSERT_EQ(static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(i / 3))
            << "sample " << i;
    }
}

TEST_F(RemoteHostAdapterTest, TheMaskScalesAndFeedsThePyramid) {
    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        // The editor's selection is the left half (x < 128).
        Serve(256, 128, depth, {"mask=1"});
        ASSERT_TRUE(adapter_->HasMask());

        Image<unsigned char> empty(PixelLayout::SingleChannel(), PixelRect());
        EXPECT_EQ(adapter_->ReadScaledMask(empty, QSize(64, 32)), VLResult::kSuccess);
        EXPECT_TRUE(Lines().filter("mask").isEmpty()) << "an empty read asks nothing";

        // Four pixels across the edge at x = 128: 126 and 127 are selected, 128 and 129 are not.
        VLImageBuffer edge(PixelRect(126, 3, 130, 4), 1, 1);
        ASSERT_EQ(adapter_->ReadMask(edge.bounds, edge), VLResult::kSuccess);
        EXPECT_EQ(std::vector<int>(edge.data, edge.data + 4), (std::vector<int>{255, 255, 0, 0}));
        // Half size, read as a window that straddles the selection's edge.
        Image<unsigned char> half(PixelLayout::SingleChannel(), PixelRect(50, 10, 78, 12));
        ASSERT_EQ(adapter_->ReadScaledMask(half, QSize(128, 64)), VLResult::kSuccess);
        // At half size the edge lies at x = 64. The columns checked are 50 and 60 on one side and
        // 68 and 77 on the other, away from the edge itself, where scaling may mix the two values.
        EXPECT_EQ(half.buffer.PixelAddress(50, 10)[0], 255);
        EXPECT_EQ(half.buffer.PixelAddress(60, 11)[0], 255);
        EXPECT_EQ(half.buffer.PixelAddress(68, 11)[0], 0);
        EXPECT_EQ(half.buffer.PixelAddress(77, 10)[0], 0);
        EXPECT_EQ(Lines().filter("mask").size(), 1) << "the mask is fetched once";

        // Making the image current builds the pyramid over its 8-bit copy and the mask.
        QSignalSpy done(adapter_.get(), &IHostAdapter::ImagePyramidDone);
        ASSERT_TRUE(adapter_->LoadFile(1, true));
        ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
        Image<unsigned char> quarter(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                     PixelRect(0, 0, 64, 32));
        EXPECT_EQ(adapter_->ReadScaledPixels(quarter, QSize(64, 32), true), VLResult::kSuccess);
        // The full image, its 8-bit copy and the scaled read all come from the one square a 256 x
        // 128 image needs.
        EXPECT_EQ(Lines().filter("square").size(), 1);
        EXPECT_EQ(Lines().filter("mask").size(), 1);
        EndSession();
    }
}

TEST_F(RemoteHostAdapterTest, AFailedMaskReadLeavesNoMaskAndNoPyramid) {
    Serve(256, 128, 1, {"mask=-1"});
    QSignalSpy done(adapter_.get(), &IHostAdapter::ImagePyramidDone);
    // Loading succeeds in spite of the failing mask; what is lost is the pyramid, as the signal
    // count below shows.
    ASSERT_TRUE(adapter_->LoadFile(1, true));
    EXPECT_FALSE(adapter_->MaskBuffer()) << "no fully selected stand-in after an error";
    Image<unsigned char> half(PixelLayout::SingleChannel(), PixelRect(0, 0, 4, 4));
    // Filled with 9 so that the zero found after the failed read can only have been written by the
    // call.
    std::fill_n(half.buffer.data, half.buffer.rowBytes * 4, 9);
    EXPECT_EQ(adapter_->ReadScaledMask(half, QSize(128, 64)), VLResult::kError);
    EXPECT_EQ(half.buffer.data[0], 0) << "cleared before the read";
    // A count of zero means something only once no work is left that could still send the signal.
    ASSERT_TRUE(BackgroundEnded());
    EXPECT_EQ(done.count(), 0);
    // Reads still work from the source cache.
    Image<unsigned char> quarter(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                 PixelRect(0, 0, 64, 32));
    EXPECT_EQ(adapter_->ReadScaledPixels(quarter, QSize(64, 32), true), VLResult::kSuccess);
    EndSession();
}

TEST_F(RemoteHostAdapterTest, RaiseActivatesTheFilterWindow) {
    QWidget other;
    other.setObjectName("Other");
    QWidget filterWindow;
    filterWindow.setObjectName("FilterWindow");
    filterWindow.show();
    other.show();
    other.activateWindow();
    // The other window has to be active first, or the later check would hold without any message
    // from the double.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &other; }));
    WriteImage(8, 8);
    Attach({"serve", "send=9"});
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &filterWindow; }));
    EndSession();
}

TEST_F(RemoteHostAdapterTest, HostNameAndVersionComeFromTheHostsVersionNote) {
    struct Case {
        const char* file;
        const char* expected;
    };
    // Letter case does not matter for the two shortened names, and the longer "photoshop elements"
    // must not be taken for plain "PS". Another program keeps its file name in front of the
    // version.
    for (const Case c : {Case{"PhotoShop", "PS 7.2"}, Case{"photoshop elements", "PSE 7.2"},
                         Case{"painter", "painter 7.2"}}) {
        const QString copy = folder_.path() + '/' + c.file;
        // QFile::copy does not overwrite, so a copy that is already there has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(EMULSOR_NOTE_HOST, copy));
        QProcess host;
        host.start(copy, {"/bin/sleep", "5"});
        // The process id is valid only while the process runs, so the lookup below needs a started
        // host that has not yet been killed.
        ASSERT_TRUE(host.waitForStarted());
        EXPECT_EQ(RemoteHostAdapter::HostNameAndVersionOf(static_cast<int>(host.processId())),
                  c.expected);
        host.kill();
        host.waitForFinished();
    }
    // The test program itself has no such version note, and -1 in the last check names no process;
    // both give the same fixed text instead of a name.
    EXPECT_EQ(RemoteHostAdapter::HostNameAndVersionOf(platform::CurrentProcessId()),
              "VersionError");
    EXPECT_EQ(RemoteHostAdapter::HostNameAndVersionOf(-1), "VersionError");
}

}  // namespace
