#pragma once
// StandaloneHostAdapter: the image source of the standalone program. Its
// images are JPEG and TIFF files on disk, each open file with its own
// parameter set. It loads the current file through ImageIO, serves full-size
// and scaled reads of it, keeps the rendered pixels in the file's result
// buffer, builds the preview pyramid of the current image in the background,
// answers the host's colour questions with fixed greys, corrects images for
// the display with Little CMS, and tells from its parent process whether the
// user or another program started it (HostProcess.h).
//
// File ids start at 0, grow by one per added file and are never reused;
// paths are kept with forward slashes and compared case-sensitively.
//
// Reads, the result buffer and the display correction need a current file
// (LoadFile succeeded); without one they answer -1 or do nothing. Depth
// mismatches answer -1 (a 16-bit destination is never filled from an 8-bit
// source). Out of memory: WriteResult answers -108; the scaled reads and
// PrepareResultBuffer let std::bad_alloc reach the caller.
//
// GUI thread only; the scaled reads block while their tiles run on the
// global thread pool.

#include <QMap>
#include <QString>
#include <memory>

#include "imaging/ImagePyramid.h"
#include "imaging/io/ImageIO.h"
#include "model/IHostAdapter.h"

class StandaloneHostAdapter : public IHostAdapter {
    Q_OBJECT

public:
    struct FileRecord {
        QString path;
        ParameterSet parameters;
        int randomValue = 0;
    };

    explicit StandaloneHostAdapter(QObject* parent = nullptr);
    ~StandaloneHostAdapter() override;

    int BytesPerSample() override;
    PixelRect DocumentBounds() override;
    QString CurrentFilePath() override;
    PixelRect ImageBounds() override;
    PixelRect FilterBounds() override;
    bool HasMask() override;
    VLResult ReadMask(const PixelRect& region, VLImageBuffer& out) override;
    VLResult ReadSourcePixels(VLImageBuffer& out) override;
    VLResult ReadScaledPixels(Image<unsigned char>& out, QSize size, bool allowPyramid) override;
    VLResult ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) override;
    VLResult ReadScaledMask(Image<unsigned char>& out, QSize size) override;
    std::shared_ptr<VLImageBuffer> MaskBuffer() override;
    VLResult WriteResult(const VLImageBuffer& result) override;
    ::PixelLayout PixelLayout(const std::shared_ptr<VLImageBuffer>& image) override;
    void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) override;
    VLResult ConvertImageColorSpace(Image<unsigned char>& image, QPoint position) override;
    VLResult ForegroundColor(HostColor& out) override;
    VLResult BackgroundColor(HostColor& out) override;
    bool NewLayerAvailable() override;
    bool JobFlag() override;
    bool HostFlag() override;
    void ColorCorrectForDisplay(Image<unsigned char>& image, QPoint offset,
                                unsigned char* out) override;
    bool HasMultipleFiles() override;
    int FileCount() override;
    int CurrentFileIndex() override;
    bool LoadFile(int id, bool interactive) override;
    void SetFileParameters(int id, const ParameterSet& parameters) override;
    ParameterSet FileParameters(int id) override;
    QString FilePath(int id) override;
    bool ImageFlag() override;
    int FileRandomValue(int id) override;
    bool HostRecordFlag() override;
    int HostKind() override;
    QString HostNameAndVersion() override;
    bool ParametersFromDescriptor() override;
    bool InSmartLayer() override;
    bool PlayedBackInAction() override;
    void PrepareResultBuffer(QSize size) override;
    bool ImageModeFlag() override;
    std::shared_ptr<VLImageBuffer> LoadFileViaImageIO(int id, ::PixelLayout& layout) override;
    QList<int> FileIds() override;
    void RemoveFiles(const QList<int>& ids) override;
    void AddFiles(const QStringList& paths) override;
    bool AutomationFlag() override;
    bool HasStarted() override;

    // What the pyramid is built from (shares an 8-bit file's pixels).
    std::shared_ptr<Image<unsigned char>> PyramidSource() const { return pyramidSource; }
    const ImagePyramid& Pyramid() const { return pyramid; }
    // The current file's ImageIO (its loaded and result buffers).
    std::shared_ptr<ImageIO> CurrentImageIO() const { return currentImageIO; }

public slots:
    void onOK() override;
    void onCancel() override;
    void onFinishedRendering(int id, int result) override;

    virtual void BuildImagePyramid();
    virtual void DestroyImagePyramid();
    void PyramidCompleted();

protected:
    // Sets what DetectHostProcess found; tests use it to play another host.
    void SetHostKind(int kind) { hostKind = kind; }

private:
    void MakePyramidSource();
    // Shows a load failure of `path` with the text made from the exception.
    void ShowLoadWarning(const QString& text);

    ImagePyramid pyramid;
    std::shared_ptr<VLImageBuffer> sourceBuffer;
    std::shared_ptr<Image<unsigned char>> pyramidSource;
    std::shared_ptr<ImageIO> currentImageIO;
    QMap<int, FileRecord> files;
    int currentFileId = -1;
    int nextFileId = 0;
    int hostKind = 1;
    QString hostNameAndVersion;
    // The path the current ImageIO was loaded from.
    QString currentPath;
    // The display correction's transform for the last pair of profiles.
    struct DisplayTransform;
    std::unique_ptr<DisplayTransform> displayTransform;
};
