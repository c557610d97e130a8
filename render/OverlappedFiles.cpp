/*
 * Runs the decode and the encode of a file on threads of their own and carries their failures back
 * to the thread that asks. A load has two points that others wait on: the end of the header read,
 * announced under headerMutex_, and the decoded rows, announced through the RowGate that the
 * header read creates. Exceptions are kept as exception_ptr and rethrown by RethrowHeaderFailure,
 * Finish or Commit. The outcome of a decode or an encode is read only after its thread is joined,
 * so those fields need no lock.
 */
#include "render/OverlappedFiles.h"

#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "imaging/PixelPages.h"
#include "imaging/io/ImageIOException.h"

BackgroundLoad::BackgroundLoad(const QString& path, bool ahead)
    : path_(path), file_(std::make_shared<ImageIO>()) {
    if (ahead) {
        thread_ = std::thread([this] {
            if (ReadHeader(false)) {
                Decode();
            }
        });
        return;
    }
    if (ReadHeader(true)) {
        try {
            thread_ = std::thread([this] { Decode(); });
        } catch (const std::system_error&) {
            // No thread to spare (memory or the thread limit is exhausted): the pixels are
            // decoded here, before the render starts.
            Decode();
            return;
        }
        if (inPlace_ && file_->image) {
            PrefaultPixelMemory(*file_->image);
        }
    }
}

bool BackgroundLoad::ReadHeader(bool onAllCores) {
    bool read = false;
    try {
        inPlace_ = file_->LoadHeader(path_);
        // Turned pixels are complete only after the turn, so their gate opens all at once.
        const int32_t rows = inPlace_ && file_->image ? file_->image->bounds.Height() : 0;
        if (inPlace_ && file_->image) {
            if (!onAllCores) {
                // Ahead of its turn, beside a render that has the other cores.
                std::memset(file_->image->data, 0,
                            static_cast<size_t>(file_->image->rowBytes) *
                                static_cast<size_t>(file_->image->bounds.Height()));
            }
        }
        rows_ = std::make_unique<RowGate>(rows);
        read = true;
    } catch (...) {
        headerFailure_ = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(headerMutex_);
        // Set after a failed read too, or the waiting questions would never return. rows_,
        // inPlace_ and headerFailure_ are written before this flag, so a thread that has seen it
        // may read them without the lock.
        headerDone_ = true;
    }
    headerRead_.notify_all();
    return read;
}

void BackgroundLoad::WaitForHeader() {
    std::unique_lock<std::mutex> lock(headerMutex_);
    headerRead_.wait(lock, [this] { return headerDone_; });
}

bool BackgroundLoad::InPlace() {
    WaitForHeader();
    return inPlace_;
}

RowGate* BackgroundLoad::Rows() {
    WaitForHeader();
    return rows_.get();
}

BackgroundLoad::~BackgroundLoad() {
    Stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundLoad::RethrowHeaderFailure() {
    WaitForHeader();
    if (headerFailure_) {
        std::rethrow_exception(headerFailure_);
    }
}

void BackgroundLoad::Decode() {
    const RowsDecoded onRows = [this](int32_t rows) {
        // A false answer ends the decode with RowsWithdrawn, which Decode records as stopped
        // rather than as a failure.
        if (stop_.load(std::memory_order_relaxed)) {
            return false;
        }
        if (inPlace_) {
            rows_->Advance(rows);
        }
        return true;
    };
    try {
        file_->LoadPixels(&onRows);
    } catch (const RowsWithdrawn&) {
        stopped_ = true;
    } catch (...) {
        decodeFailure_ = std::current_exception();
    }
    // Closed on every outcome, since no further rows come; Finish tells whether the decode
    // completed.
    rows_->Close();
}

void BackgroundLoad::Stop() {
    stop_.store(true, std::memory_order_relaxed);
}

bool BackgroundLoad::Finish() {
    RethrowHeaderFailure();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (decodeFailure_) {
        std::rethrow_exception(decodeFailure_);
    }
    return !stopped_;
}

BackgroundSave::BackgroundSave(std::shared_ptr<ImageIO> file, ImageIO::PendingSavePtr save,
                               std::shared_ptr<VLImageBuffer> output, float quality)
    : file_(std::move(file)),
      save_(std::move(save)),
      output_(std::move(output)),
      rows_(output_->bounds.Height()) {
    // Started in the body, when all the members the thread uses are constructed.
    thread_ = std::thread([this, quality] {
        const RowsNeeded rowsNeeded = [this](int32_t rows) { return rows_.WaitFor(rows); };
        try {
            file_->EncodeSave(*save_, *output_, quality, &rowsNeeded);
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
}

BackgroundSave::~BackgroundSave() {
    // The gate is closed before the join: an encode waiting in WaitFor for rows nobody will give
    // would otherwise block the join forever.
    rows_.Close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundSave::Commit() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    file_->CommitSave(*save_);
}

OverlappedFiles::~OverlappedFiles() = default;
