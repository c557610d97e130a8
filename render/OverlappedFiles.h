#pragma once
// Reading and writing the files of a render to disk beside the render itself.
//
// BackgroundLoad reads a file's header and metadata on the calling thread and decodes its pixels
// on a thread of its own, publishing the finished rows through a RowGate; the final render reads
// each region's rows (with the film margin) as soon as they are in. BackgroundSave encodes an
// output into the new file beside its target on a thread of its own, row band by row band as the
// render finishes them; the caller renames it over the target only once the render and the encode
// have both succeeded (ImageIO::CommitSave), so a failure never touches the original. Both run
// the same codec code as a whole-image load or save: pixels and bytes are the same.
//
// OverlappedFiles is what a render delegate offers the file renderer for this (see
// RenderDelegate::Overlapped). The objects here are made, asked and destroyed on the thread that
// drives the render; only their own threads touch the ImageIO in between.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/core/RowGate.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/io/ImageIO.h"

class BackgroundLoad {
public:
    // Reads the header now (a failure is kept for RethrowHeaderFailure) and, for pixels stored
    // upright, starts decoding them; pixels that are turned upright are decoded and turned whole.
    // Ahead (a file that is not yet the current one), the header too is read on the load's own
    // thread, and the questions below wait for it; when no thread can be started, that throws
    // std::system_error. A current file whose decode gets no thread is decoded here.
    explicit BackgroundLoad(const QString& path, bool ahead = false);
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    const QString& Path() const { return path_; }
    const std::shared_ptr<ImageIO>& File() const { return file_; }
    // Throws what the header read threw; nothing when it succeeded.
    void RethrowHeaderFailure();
    // The pixels are decoded in place, row by row (Rows), rather than turned upright at the end.
    bool InPlace();
    RowGate* Rows();

    // Asks the decode to stop at its next row band.
    void Stop();
    // Waits for the decode to end: true when it completed, false when it was stopped; throws what
    // the decode threw (the file's pixels are damaged, memory ran out).
    bool Finish();

private:
    // False when the header could not be read. Ahead of its turn (not onAllCores) the image is
    // mapped in on this thread; otherwise the constructor maps it in on all cores beside the
    // decode.
    bool ReadHeader(bool onAllCores);
    void WaitForHeader();
    void Decode();

    QString path_;
    std::shared_ptr<ImageIO> file_;
    std::exception_ptr headerFailure_;
    std::exception_ptr decodeFailure_;
    bool inPlace_ = false;
    bool stopped_ = false;
    std::unique_ptr<RowGate> rows_;
    std::atomic<bool> stop_{false};
    std::mutex headerMutex_;
    std::condition_variable headerRead_;
    bool headerDone_ = false;
    std::thread thread_;
};

class BackgroundSave {
public:
    // Starts encoding output into save's file; each row band is waited for on Rows(). Throws
    // std::system_error when no thread can be started (save's file is then removed).
    BackgroundSave(std::shared_ptr<ImageIO> file, ImageIO::PendingSavePtr save,
                   std::shared_ptr<VLImageBuffer> output, float quality);
    // Withdraws the rows not yet given, waits for the encode and removes its file.
    ~BackgroundSave();
    BackgroundSave(const BackgroundSave&) = delete;
    BackgroundSave& operator=(const BackgroundSave&) = delete;

    // The output's final rows; the renderer advances it.
    RowGate& Rows() { return rows_; }
    // Waits for the encode and renames the new file over the target; throws what the encode or
    // the commit threw.
    void Commit();

private:
    std::shared_ptr<ImageIO> file_;
    ImageIO::PendingSavePtr save_;
    std::shared_ptr<VLImageBuffer> output_;
    RowGate rows_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// What a delegate offers the file renderer for overlapping decode, render and encode. The
// renderer keeps the delegate's per-file order (BeginFile, LoadInput, OutputLongSide, the render,
// SaveOutput); these calls only say what may run beside it.
class OverlappedFiles {
public:
    virtual ~OverlappedFiles();
    // The next file of the run, whose decode may start now while the current file renders and is
    // written. Nothing starts when the current file's output may change it.
    virtual void Prefetch(const QString& path) = 0;
    // Stops and drops a prefetched decode (after a cancel, and at the end of the run).
    virtual void DiscardPrefetch() = 0;
    // After a LoadInput that succeeded: the rows of its buffer that are decoded so far, or null
    // when the input was loaded whole.
    virtual RowGate* InputRows() = 0;
    // Ends the current input's decode (stopping it when stop) and answers false when it failed;
    // the load's error line is then in errors and the file counts as not loaded (no save).
    virtual bool FinishInput(QString& errors, bool stop) = 0;
    // Starts writing output while it renders; the returned gate is to be advanced as its rows are
    // finished. Null when it cannot (the save then happens whole in SaveOutput).
    virtual RowGate* BeginOutput(const std::shared_ptr<VLImageBuffer>& output) = 0;
    // The render is over: all rows are final when rendered, else none come any more.
    virtual void EndOutput(bool rendered) = 0;
};
