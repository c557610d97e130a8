#pragma once
// IHostAdapter: the filter's only view of where its image comes from and where
// its result goes. The application makes one at start-up (files on disk in
// standalone mode, the image editor's data in server mode) and hands it to the
// filter context; every image read, result write, colour question and the
// list of open images go through it.
//
// Conventions:
// - Rectangles are PixelRects (right and bottom exclusive). A size means the
//   whole image scaled to that size with its top-left corner at (0, 0).
// - A caller that passes a buffer or image to be filled has set its bounds;
//   the bounds select the part of the (possibly scaled) image to deliver.
// - Reads, writes and colour services that can fail answer a VLResult
//   (0, 1 aborted, -1 error, -108 out of memory); flag and colour queries
//   never fail.
// - Colours are four 16-bit channels in the channel order of VLColor, in the
//   colour modes 0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 Gray; RGB channels are 0..255.
// - File ids name one open image for as long as it stays open and are never
//   reused within a run; id lists are in ascending order.
// - Host kind: 1 standalone started by the user, 2 standalone started by
//   another program (an external editor), 3 server of the filter plug-in.
// - Before any read an image must be current (LoadFile, or the plug-in's start
//   message); reads without one are not made.
// - GUI thread, no lock of its own. Implementations add the slots
//   BuildImagePyramid() and DestroyImagePyramid() after these operations.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "imaging/core/Image.h"
#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"
#include "model/ParameterSet.h"

// One colour as the image source exchanges it.
using HostColor = std::array<std::uint16_t, 4>;

class IHostAdapter : public QObject {
    Q_OBJECT

public:
    explicit IHostAdapter(QObject* parent = nullptr) : QObject(parent) {}
    ~IHostAdapter() override = default;

    // 1. Bytes per sample of the current image, 1 or 2.
    virtual int BytesPerSample() = 0;
    // 2. The rectangle size-dependent parameters refer to; every render job
    //    carries it. Empty without an image.
    virtual PixelRect DocumentBounds() = 0;
    // 3. A name to show for the current image; empty without one.
    virtual QString CurrentFilePath() = 0;
    // 4. Bounds of the pixels that can be read.
    virtual PixelRect ImageBounds() = 0;
    // 5. The part of the image to filter (the selection's bounds when there
    //    is one).
    virtual PixelRect FilterBounds() = 0;
    // 6. A selection mask comes with the current image.
    virtual bool HasMask() = 0;
    // 7. Fills `out` (one channel, out's depth) with the mask over `region`,
    //    which lies within out's bounds.
    virtual VLResult ReadMask(const PixelRect& region, VLImageBuffer& out) = 0;
    // 8. Fills the part of out's bounds inside the image with full-resolution
    //    source pixels; an 8-bit `out` may be filled from a 16-bit image.
    virtual VLResult ReadSourcePixels(VLImageBuffer& out) = 0;
    // 9. Fills out's bounds from the whole image scaled to `size`; with
    //    allowPyramid a reduced preview level may serve as the source. An empty
    //    `out` succeeds at once.
    virtual VLResult ReadScaledPixels(Image<unsigned char>& out, QSize size, bool allowPyramid) = 0;
    // 10. As ReadScaledPixels without the pyramid; at the image's own size it
    //     equals ReadSourcePixels.
    virtual VLResult ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) = 0;
    // 11. The mask scaled like ReadScaledPixels (one 8-bit channel); asked
    //     only when HasMask is true.
    virtual VLResult ReadScaledMask(Image<unsigned char>& out, QSize size) = 0;
    // 12. The whole mask at full resolution, or an empty pointer.
    virtual std::shared_ptr<VLImageBuffer> MaskBuffer() = 0;
    // 13. Takes the rendered pixels of result's bounds as (part of) the final
    //     image; once per finished region of a final render.
    virtual VLResult WriteResult(const VLImageBuffer& result) = 0;
    // 14. The layout of the given buffer, or of the current image when the
    //     pointer is empty.
    virtual ::PixelLayout PixelLayout(const std::shared_ptr<VLImageBuffer>& image) = 0;
    // 15. Converts a colour between colour modes; equal modes copy all four
    //     channels; a pair it cannot convert leaves `out` untouched. The filter
    //     context installs it as VLColor's conversion.
    virtual void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) = 0;
    // 16. Converts an 8-bit image to the host's working colour space.
    virtual VLResult ConvertImageColorSpace(Image<unsigned char>& image, QPoint position) = 0;
    // 17, 18. The host's foreground and background colours.
    virtual VLResult ForegroundColor(HostColor& out) = 0;
    virtual VLResult BackgroundColor(HostColor& out) = 0;
    // 19. The host can take the output on a new layer.
    virtual bool NewLayerAvailable() = 0;
    // 20. A host flag every render job carries.
    virtual bool JobFlag() = 0;
    // 21. A host record flag nothing in the application asks for.
    virtual bool HostFlag() = 0;
    // 22. Makes the 8-bit RGB `image` look right on the display: in place when
    //     `out` is null, else into `out` as 4 bytes per pixel (blue, green,
    //     red, 255; rows of width x 4 bytes). `offset` is the image's position
    //     in the host's document.
    virtual void ColorCorrectForDisplay(Image<unsigned char>& image, QPoint offset,
                                        unsigned char* out) = 0;
    // 23. More than one image is open.
    virtual bool HasMultipleFiles() = 0;
    // 24. Number of open images.
    virtual int FileCount() = 0;
    // 25. Id of the current image, -1 when none; the grain seeds add it.
    virtual int CurrentFileIndex() = 0;
    // 26. Makes image `id` current and loads it; true on success.
    //     `interactive` chooses message boxes over a collected error text and
    //     starts the preview pyramid.
    virtual bool LoadFile(int id, bool interactive) = 0;
    // 27, 28. The parameter set kept for image `id`.
    virtual void SetFileParameters(int id, const ParameterSet& parameters) = 0;
    virtual ParameterSet FileParameters(int id) = 0;
    // 29. The file of image `id`; empty for an id that is not open.
    virtual QString FilePath(int id) = 0;
    // 30. A flag of the current image record nothing in the application asks
    //     for.
    virtual bool ImageFlag() = 0;
    // 31. An int per image that render jobs carry (a random number drawn when
    //     the file was added); 0 for an id that is not open.
    virtual int FileRandomValue(int id) = 0;
    // 32. A host record flag nothing in the application asks for.
    virtual bool HostRecordFlag() = 0;
    // 33. The host kind (1, 2 or 3).
    virtual int HostKind() = 0;
    // 34. The host program's name and version.
    virtual QString HostNameAndVersion() = 0;
    // 35. The filter was invoked with recorded parameters.
    virtual bool ParametersFromDescriptor() = 0;
    // 36. The filter runs on a smart layer.
    virtual bool InSmartLayer() = 0;
    // 37. The filter runs from a recorded action.
    virtual bool PlayedBackInAction() = 0;
    // 38. Makes the current file's result buffer: of `size`, or of the image's
    //     own bounds when `size` is empty.
    virtual void PrepareResultBuffer(QSize size) = 0;
    // 39. A flag the plug-in derives from the editor's image mode.
    virtual bool ImageModeFlag() = 0;
    // 40. Loads image `id` into a new buffer without making it current; empty
    //     on failure. `layout` receives its layout.
    virtual std::shared_ptr<VLImageBuffer> LoadFileViaImageIO(int id, ::PixelLayout& layout) = 0;
    // 41. Ids of all open images.
    virtual QList<int> FileIds() = 0;
    // 42. Closes the listed images; emits FilesRemoved.
    virtual void RemoveFiles(const QList<int>& ids) = 0;
    // 43. Opens the listed files; emits FilesAdded.
    virtual void AddFiles(const QStringList& paths) = 0;
    // 44. The plug-in runs from the new-layer automation plug-in.
    virtual bool AutomationFlag() = 0;
    // 45. The host has started the filter run.
    virtual bool HasStarted() = 0;

    // The whole image at `size` and `bytesPerSample` when this source holds it as one buffer in
    // memory, read first when it is not held yet: the final render then views its regions' input
    // there rather than copying it. `held` points at that buffer until the current image changes,
    // or is null for a source that holds none (the caller reads as usual). A failed read answers
    // what ReadSourcePixelsAtSize would.
    virtual VLResult HeldSourcePixels(QSize /*size*/, int /*bytesPerSample*/,
                                      const VLImageBuffer*& held) {
        held = nullptr;
        return VLResult::kSuccess;
    }

public slots:
    // 46. The user accepted the window.
    virtual void onOK() = 0;
    // 47. The user cancelled the window.
    virtual void onCancel() = 0;
    // 48. A render for the host has finished with `result`.
    virtual void onFinishedRendering(int id, int result) = 0;

signals:
    // The host asks the application to end.
    void exitApplication();
    // The listed images are to be rendered with their parameter sets.
    void RenderFiles(QList<int> ids);
    // The editor window is to be shown or hidden (server mode).
    void showUI();
    void hideUI();
    // The background build of the current image's preview pyramid finished.
    void ImagePyramidDone();
    // Images were added or removed; the lists hold their ids.
    void FilesAdded(QList<int> ids);
    void FilesRemoved(QList<int> ids);
};
