/*
 * Counts the pixels written to each row and lets an encoder thread read the document from the top
 * down as rows fill up. The first Written call runs Start, which opens the pending save and
 * launches the thread; later calls raise the row gate that the thread waits at. Drop closes the
 * gate, joins the thread and discards the save, while Finish opens the gate fully, joins and
 * commits.
 */
#include "testhost/WrittenRowsSave.h"

#include <algorithm>
#include <utility>

namespace testhost {

WrittenRowsSave::WrittenRowsSave(ImageIO& io, Document& doc, QString target)
    : io_(io),
      doc_(doc),
      target_(std::move(target)),
      writtenInRow_(static_cast<std::size_t>(std::max(doc.height, 0)), 0) {}

WrittenRowsSave::~WrittenRowsSave() {
    Drop();
}

void WrittenRowsSave::Start() {
    started_ = true;
    if (doc_.planes != 3 || doc_.width < 1 || doc_.height < 1) {
        dropped_ = true;
        return;
    }
    try {
        io_.pixelFormat =
            doc_.bytesPerSample == 2 ? ImagePixelFormat::kRgb48 : ImagePixelFormat::kRgb24;
        save_ = io_.BeginSave(QString(), target_);
        buffer_ = std::make_unique<VLImageBuffer>(
            doc_.pixels.data(), static_cast<int32_t>(doc_.RowBytes()), doc_.bytesPerSample, 3,
            PixelRect(0, 0, doc_.width, doc_.height));
    } catch (...) {
        // The whole save after the run says what is wrong.
        save_.reset();
        dropped_ = true;
        return;
    }
    rows_ = std::make_unique<RowGate>(doc_.height);
    thread_ = std::thread([this] {
        const RowsNeeded rowsNeeded = [this](int32_t rows) { return rows_->WaitFor(rows); };
        try {
            io_.EncodeSave(*save_, *buffer_, 1.0F, &rowsNeeded);
        } catch (...) {
            // An exception leaving the thread function would end the process, so it is kept here
            // and Finish looks at it only after the join.
            failure_ = std::current_exception();
        }
    });
}

void WrittenRowsSave::Drop() {
    dropped_ = true;
    if (rows_) {
        // Closing comes before the join, because the encoder may be waiting for rows that will not
        // be written any more.
        rows_->Close();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // Uncommitted, the new file goes.
    save_.reset();
}

void WrittenRowsSave::Written(const sdk::Rect32& rect) {
    if (!started_) {
        Start();
    }
    if (dropped_) {
        return;
    }
    const int32_t top = std::max(rect.top, 0);
    const int32_t bottom = std::min(rect.bottom, doc_.height);
    const int32_t width = std::min(rect.right, doc_.width) - std::max(rect.left, 0);
    if (width <= 0) {
        return;
    }
    for (int32_t y = top; y < bottom; ++y) {
        int64_t& written = writtenInRow_[static_cast<std::size_t>(y)];
        written += width;
        // In a document 100 wide, columns 0 to 60 and then 50 to 100 add up to 110, so some pixel
        // was written twice.
        if (written > doc_.width) {
            Drop();
            return;
        }
    }
    const int32_t before = completeRows_;
    // Rows may fill out of order: if row 1 fills first the count stays 0, and once row 0 fills it
    // goes straight to 2.
    while (completeRows_ < doc_.height &&
           writtenInRow_[static_cast<std::size_t>(completeRows_)] == doc_.width) {
        ++completeRows_;
    }
    if (completeRows_ > before) {
        rows_->Advance(completeRows_);
    }
}

bool WrittenRowsSave::Finish(bool succeeded) {
    if (!succeeded || dropped_ || !started_) {
        Drop();
        return false;
    }
    // Every row is final now, written or not.
    rows_->Advance(doc_.height);
    thread_.join();
    if (failure_) {
        save_.reset();
        return false;
    }
    try {
        // Written as a plain save writes its file, without waiting for the disk.
        io_.CommitSave(*save_, false);
    } catch (...) {
        save_.reset();
        return false;
    }
    return true;
}

}  // namespace testhost
