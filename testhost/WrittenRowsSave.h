#pragma once
// The result file of a flat document, encoded while the plug-in writes the document back: a row
// goes to the encoder once every pixel of it, and of every row above it, has been written. A
// pixel written a second time means rows already encoded may have changed since: that encode is
// dropped and the file is made again from the final document. Nothing replaces the target before
// the run has succeeded; a dropped or failed encode leaves it as it was.

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "imaging/core/RowGate.h"
#include "imaging/io/ImageIO.h"
#include "testhost/FilterHost.h"

namespace testhost {

class WrittenRowsSave {
public:
    // doc's pixels must stay where they are until Finish; io is used only from the first write
    // on (once the document is filled) and, by the encode, until Finish.
    WrittenRowsSave(ImageIO& io, Document& doc, QString target);
    ~WrittenRowsSave();
    WrittenRowsSave(const WrittenRowsSave&) = delete;
    WrittenRowsSave& operator=(const WrittenRowsSave&) = delete;

    // A rectangle of the document the plug-in has finished writing.
    void Written(const sdk::Rect32& rect);
    // The run is over. When it succeeded, the encode gets the remaining rows and its file
    // replaces the target: true when that file is in place. False means nothing was written
    // (the run failed, or the encode was dropped or failed: save the document whole).
    bool Finish(bool succeeded);

private:
    void Start();
    void Drop();

    ImageIO& io_;
    Document& doc_;
    const QString target_;
    std::vector<int64_t> writtenInRow_;
    int32_t completeRows_ = 0;
    bool started_ = false;
    bool dropped_ = false;
    std::unique_ptr<RowGate> rows_;
    ImageIO::PendingSavePtr save_;
    std::unique_ptr<VLImageBuffer> buffer_;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace testhost
