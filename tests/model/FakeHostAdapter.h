/*
 * Lets model code that needs an IHostAdapter run in a test without a host program. A test sets the
 * public fields, and the queries read them again at every call, so a changed field takes effect at
 * once. The open images are shared state: paths, parameters and currentFile all use the ids that
 * AddFiles hands out. Adding a file does not make it current; a successful LoadFile, or a direct
 * write to currentFile, does that. AddFiles and RemoveFiles change the maps first and emit their
 * signal last.
 */
#pragma once
// A scripted image source for tests: fixed rectangles and flags, open images
// kept in memory, and a colour conversion that records its calls. Pixel reads
// fill nothing and succeed; nothing touches the file system.

#include <QMap>
#include <vector>

#include "model/IHostAdapter.h"

class FakeHostAdapter : public IHostAdapter {
public:
    // One recorded ConvertColor call. The output colour is not kept, because the test already
    // knows it from converted or leaveUntouched.
    struct ColorCall {
        int fromMode;
        HostColor in;
        int toMode;
    };

    // What the queries answer.
    PixelRect documentBounds;
    PixelRect imageBounds;
    PixelRect filterBounds;
    int bytesPerSample = 1;
    int hostKind = 1;
    // Holds an id, not a position. With -1 no file is current and CurrentFilePath answers an empty
    // string, since AddFiles numbers from 0.
    int currentFile = -1;
    bool hasMask = false;

    // The colour conversion: every call is recorded; the answer is `converted`
    // unless `leaveUntouched` is set.
    std::vector<ColorCall> colorCalls;
    HostColor converted{1, 2, 3, 4};
    bool leaveUntouched = false;

    // Open images by id.
    QMap<int, QString> paths;
    QMap<int, ParameterSet> parameters;
    int nextId = 0;  // ids are never reused

    int BytesPerSample() override { return bytesPerSample; }
    PixelRect DocumentBounds() override { return documentBounds; }
    QString CurrentFilePath() override { return paths.value(currentFile); }
    PixelRect ImageBounds() override { return imageBounds; }
    PixelRect FilterBounds() override { return filterBounds; }
    bool HasMask() override { return hasMask; }
    VLResult ReadMask(const PixelRect& /*region*/, VLImageBuffer& /*out*/) override {
        return VLResult::kSuccess;
    }
    VLResult ReadSourcePixels(VLImageBuffer& /*out*/) override { return VLResult::kSuccess; }
    VLResult ReadScaledPixels(Image<unsigned char>& /*out*/, QSize /*size*/,
                              bool /*allowPyramid*/) override {
        return VLResult::kSuccess;
    }
    VLResult ReadSourcePixelsAtSize(VLImageBuffer& /*out*/, QSize /*size*/) override {
        return VLResult::kSuccess;
    }
    VLResult ReadScaledMask(Image<unsigned char>& /*out*/, QSize /*size*/) override {
        return VLResult::kSuccess;
    }
    std::shared_ptr<VLImageBuffer> MaskBuffer() override { return nullptr; }
    VLResult WriteResult(const VLImageBuffer& /*result*/) override { return VLResult::kSuccess; }
    ::PixelLayout PixelLayout(const std::shared_ptr<VLImageBuffer>& image) override {
        const bool alpha = image && image->channels == 4;
        // The leading :: is needed because inside this class the plain name PixelLayout means the
        // method. A null image gives a layout without alpha, as does any channel count other than
        // 4.
        return ::PixelLayout(::PixelLayout::kModeRGB, 3, alpha);
    }
    void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) override {
        // Recorded before leaveUntouched is looked at, so a call that leaves out as it was still
        // shows up in colorCalls.
        colorCalls.push_back({fromMode, in, toMode});
        if (!leaveUntouched) {
            out = converted;
        }
    }
    VLResult ConvertImageColorSpace(Image<unsigned char>& /*image*/, QPoint /*position*/) override {
        return VLResult::kSuccess;
    }
    VLResult ForegroundColor(HostColor& out) override {
        // Only the first three components are written; a fourth one keeps what the caller had in
        // it. BackgroundColor does the same with 85, so the two answers can be told apart.
        out[0] = out[1] = out[2] = 170;
        return VLResult::kSuccess;
    }
    VLResult BackgroundColor(HostColor& out) override {
        out[0] = out[1] = out[2] = 85;
        return VLResult::kSuccess;
    }
    bool NewLayerAvailable() override { return false; }
    bool JobFlag() override { return false; }
    bool HostFlag() override { return true; }
    void ColorCorrectForDisplay(Image<unsigned char>& /*image*/, QPoint /*offset*/,
                                unsigned char* /*out*/) override {}
    bool HasMultipleFiles() override { return paths.size() > 1; }
    int FileCount() override { return static_cast<int>(paths.size()); }
    int CurrentFileIndex() override { return currentFile; }
    // An unknown id fails and leaves the earlier current file in place.
    bool LoadFile(int id, bool /*interactive*/) override {
        if (!paths.contains(id)) {
            return false;
        }
        currentFile = id;
        return true;
    }
    void SetFileParameters(int id, const ParameterSet& set) override { parameters.insert(id, set); }
    ParameterSet FileParameters(int id) override { return parameters.value(id); }
    QString FilePath(int id) override { return paths.value(id); }
    bool ImageFlag() override { return false; }
    // Gives each open file its own repeatable value, for example 1002 for id 2, and 0 for an id
    // that is not open.
    int FileRandomValue(int id) override { return paths.contains(id) ? 1000 + id : 0; }
    bool HostRecordFlag() override { return true; }
    int HostKind() override { return hostKind; }
    QString HostNameAndVersion() override { return QStringLiteral("Test Host 1.0"); }
    bool ParametersFromDescriptor() override { return false; }
    bool InSmartLayer() override { return false; }
    bool PlayedBackInAction() override { return false; }
    void PrepareResultBuffer(QSize /*size*/) override {}
    bool ImageModeFlag() override { return false; }
    std::shared_ptr<VLImageBuffer> LoadFileViaImageIO(int /*id*/,
                                                      ::PixelLayout& /*layout*/) override {
        return nullptr;
    }
    // QMap returns its keys in ascending order, which is also the order of adding for ids from
    // AddFiles.
    QList<int> FileIds() override { return paths.keys(); }
    void RemoveFiles(const QList<int>& ids) override {
        for (const int id : ids) {
            paths.remove(id);
            parameters.remove(id);
        }
        // Sent after the maps are updated, so a directly connected listener no longer finds the
        // files. It carries the ids as passed in, including ones that were not open.
        emit FilesRemoved(ids);
    }
    void AddFiles(const QStringList& added) override {
        // Two paths added to a fresh adapter get ids 0 and 1; if 1 is then removed, the next file
        // gets 2. The same path added twice gets two ids.
        QList<int> ids;
        for (const QString& path : added) {
            paths.insert(nextId, path);
            ids.append(nextId++);
        }
        emit FilesAdded(ids);
    }
    bool AutomationFlag() override { return false; }
    bool HasStarted() override { return true; }
    void onOK() override {}
    void onCancel() override {}
    void onFinishedRendering(int /*id*/, int /*result*/) override {}
};
