/*
 * Serves pixels of one loaded file at a time to the rest of the program, at full size or scaled,
 * and takes rendered pixels back into that file's result buffer. LoadFile is the hinge: it
 * replaces currentImageIO, sourceBuffer and currentPath together, and an interactive load then
 * derives pyramidSource and starts the pyramid, whose completion is passed on as ImagePyramidDone.
 * The reads and the layout work from sourceBuffer, while results and the display profile go
 * through currentImageIO. The file list lives apart from the loaded image, so adding or removing
 * entries leaves the loaded pixels alone.
 */
#include "app/StandaloneHostAdapter.h"

#include <lcms2.h>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTime>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "app/DisplayProfile.h"
#include "app/HostProcess.h"
#include "imaging/ImageResize.h"
#include "imaging/ThreadCount.h"
#include "imaging/core/RandomGenerator.h"
#include "imaging/io/ImageIOException.h"
#include "model/ColorModels.h"
#include "model/GeneralFilter.h"
#include "system/Preferences.h"
#include "system/UserPrompt.h"

namespace {

// The 16-bit scale has its full value at 32768, not 65535, and adding 16384 before the shift
// rounds to nearest. For 16384 the sum is 4194304, which shifts down to 128, and 32768 gives 255.
// Input must not lie noticeably above 32768, or the result no longer fits the byte.
inline unsigned char To8Bit(unsigned short v) {
    return static_cast<unsigned char>((static_cast<unsigned>(v) * 255u + 16384u) >> 15);
}

// Copies the overlap of the two buffers' bounds, whole pixels of equal size
// row by row, else the samples both pixels have.
void CopyOverlapSameDepth(VLImageBuffer& out, const VLImageBuffer& source) {
    const PixelRect overlap = out.bounds.Intersected(source.bounds);
    if (overlap.IsEmpty()) {
        return;
    }
    // Pixels of different size share only their leading bytes. An 8-bit three-channel source
    // copied into a four-channel buffer writes 3 bytes per pixel, and the fourth keeps what it
    // held.
    const int bytes = std::min(out.pixelBytes, source.pixelBytes);
    for (int y = overlap.top; y < overlap.bottom; ++y) {
        unsigned char* to = out.PixelAddress(overlap.left, y);
        const unsigned char* from = source.PixelAddress(overlap.left, y);
        // Equal pixel sizes allow one copy per row. Rows are still addressed one at a time because
        // the overlap may be narrower than either buffer.
        if (out.pixelBytes == source.pixelBytes) {
            std::memcpy(to, from, static_cast<size_t>(overlap.Width()) * out.pixelBytes);
            continue;
        }
        for (int x = 0; x < overlap.Width(); ++x) {
            std::memcpy(to + static_cast<size_t>(x) * out.pixelBytes,
                        from + static_cast<size_t>(x) * source.pixelBytes,
                        static_cast<size_t>(bytes));
        }
    }
}

// 16-bit source samples into an 8-bit buffer over the overlap.
void ConvertOverlap16To8(VLImageBuffer& out, const VLImageBuffer& source) {
    const PixelRect overlap = out.bounds.Intersected(source.bounds);
    if (overlap.IsEmpty()) {
        return;
    }
    // Channels that only the destination has are left untouched, as in the copy above. Both pixel
    // steps below are counted in samples, so the pixels must hold exactly their channels with no
    // padding between them.
    const int samples = std::min(out.channels, source.channels);
    for (int y = overlap.top; y < overlap.bottom; ++y) {
        unsigned char* to = out.PixelAddress(overlap.left, y);
        const auto* from =
            reinterpret_cast<const unsigned short*>(source.PixelAddress(overlap.left, y));
        for (int x = 0; x < overlap.Width(); ++x) {
            for (int c = 0; c < samples; ++c) {
                to[static_cast<size_t>(x) * out.channels + c] =
                    To8Bit(from[static_cast<size_t>(x) * source.channels + c]);
            }
        }
    }
}

// Message titles come from the running filter, with a fixed name for the case that no filter
// instance exists.
QString FilterTitle() {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QStringLiteral("Emulsor");
}

// The lcms profile of the destination or source side; null when it cannot be
// opened.
cmsHPROFILE OpenProfile(const QByteArray& bytes) {
    // Empty bytes are a valid request for sRGB, used for an image without a profile and for the
    // forced sRGB display setting. They are not treated as a failure to open.
    if (bytes.isEmpty()) {
        return cmsCreate_sRGBProfile();
    }
    return cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
}

}  // namespace

// Owns one Little CMS transform together with the profile bytes it was made from. The bytes serve
// as the cache key that ColorCorrectForDisplay compares. An object whose transform is null is kept
// too, so a pair of profiles that gives none is not tried again for each image.
struct StandaloneHostAdapter::DisplayTransform {
    QByteArray sourceBytes;
    QByteArray destinationBytes;
    cmsHTRANSFORM transform = nullptr;  // null when the profiles give none

    DisplayTransform(const QByteArray& source, const QByteArray& destination)
        : sourceBytes(source), destinationBytes(destination) {
        cmsHPROFILE to = OpenProfile(destinationBytes);
        cmsHPROFILE from = OpenProfile(sourceBytes);
        // A profile that does not open falls back to sRGB on that side.
        if (to == nullptr) {
            to = cmsCreate_sRGBProfile();
        }
        if (from == nullptr) {
            from = cmsCreate_sRGBProfile();
        }
        if (from != nullptr && to != nullptr) {
            // Both sides are packed 8-bit red, green, blue. ColorCorrectForDisplay relies on this
            // when it packs its rows and when it swaps the channels afterwards.
            transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_PERCEPTUAL,
                                           cmsFLAGS_HIGHRESPRECALC);
        }
        // Little CMS lets the profiles be closed once the transform exists, so they are released
        // here whether or not it could be made.
        if (from != nullptr) {
            cmsCloseProfile(from);
        }
        if (to != nullptr) {
            cmsCloseProfile(to);
        }
    }
    ~DisplayTransform() {
        if (transform != nullptr) {
            cmsDeleteTransform(transform);
        }
    }
    // A copy would delete the same transform handle twice.
    DisplayTransform(const DisplayTransform&) = delete;
    DisplayTransform& operator=(const DisplayTransform&) = delete;
};

StandaloneHostAdapter::StandaloneHostAdapter(QObject* parent) : IHostAdapter(parent) {
    // The pyramid reports its end by signal. The slot it reaches re-emits this as the adapter's
    // own signal, so listeners need not know the pyramid.
    connect(&pyramid, &ImagePyramid::PyramidCompleted, this,
            &StandaloneHostAdapter::PyramidCompleted);
    DetectHostProcess(hostKind, hostNameAndVersion);
}

StandaloneHostAdapter::~StandaloneHostAdapter() {
    // The pyramid is reset while the other members still exist. BuildImagePyramid gave it
    // pyramidSource, which may share its pixels with sourceBuffer. The virtual call resolves to
    // this class's version here, even in a derived object.
    DestroyImagePyramid();
}

int StandaloneHostAdapter::BytesPerSample() {
    // Without a loaded file the answer is 1, and the bounds below are empty, so callers can size
    // buffers without a check of their own.
    return sourceBuffer ? sourceBuffer->bytesPerSample : 1;
}

PixelRect StandaloneHostAdapter::DocumentBounds() {
    return sourceBuffer ? sourceBuffer->bounds : PixelRect(0, 0, 0, 0);
}

QString StandaloneHostAdapter::CurrentFilePath() {
    return currentImageIO ? currentPath : QString();
}

PixelRect StandaloneHostAdapter::ImageBounds() {
    return DocumentBounds();
}

PixelRect StandaloneHostAdapter::FilterBounds() {
    return DocumentBounds();
}

bool StandaloneHostAdapter::HasMask() {
    return false;
}

// The adapter has no mask, so a request for one is answered with full coverage over the whole of
// out, whatever region was asked for. A depth other than one or two bytes is refused even when the
// buffer is empty.
VLResult StandaloneHostAdapter::ReadMask(const PixelRect& /*region*/, VLImageBuffer& out) {
    if (out.bytesPerSample != 1 && out.bytesPerSample != 2) {
        return VLResult::kError;
    }
    const PixelRect& bounds = out.bounds;
    if (bounds.IsEmpty() || out.data == nullptr) {
        return VLResult::kSuccess;
    }
    // Counts samples rather than pixels, so every channel of a multi-channel buffer is filled. A
    // row of 10 pixels with 3 channels takes 30 samples.
    const int samples = bounds.Width() * (out.pixelBytes / out.bytesPerSample);
    unsigned char* first = out.PixelAddress(bounds.left, bounds.top);
    if (out.bytesPerSample == 1) {
        std::fill_n(first, samples, static_cast<unsigned char>(255));
    } else {
        // 32768 is full value on the 16-bit scale, matching 255 in the 8-bit case and the scale
        // To8Bit expects.
        std::fill_n(reinterpret_cast<unsigned short*>(first), samples,
                    static_cast<unsigned short>(32768));
    }
    const size_t rowBytes = static_cast<size_t>(samples) * out.bytesPerSample;
    // Only the first row is filled by value. The others are copied from it through PixelAddress,
    // so any space between the rows stays untouched.
    for (int y = bounds.top + 1; y < bounds.bottom; ++y) {
        std::memcpy(out.PixelAddress(bounds.left, y), first, rowBytes);
    }
    return VLResult::kSuccess;
}

VLResult StandaloneHostAdapter::ReadSourcePixels(VLImageBuffer& out) {
    if (!sourceBuffer) {
        return VLResult::kError;
    }
    // Equal depth is copied and 16-bit is reduced to 8-bit. Both write only where the bounds
    // overlap: pixels of out beyond the image keep their contents and the call still succeeds.
    if (out.bytesPerSample == sourceBuffer->bytesPerSample) {
        CopyOverlapSameDepth(out, *sourceBuffer);
        return VLResult::kSuccess;
    }
    if (out.bytesPerSample == 1 && sourceBuffer->bytesPerSample == 2) {
        ConvertOverlap16To8(out, *sourceBuffer);
        return VLResult::kSuccess;
    }
    return VLResult::kError;
}

VLResult StandaloneHostAdapter::ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) {
    if (!sourceBuffer) {
        return VLResult::kError;
    }
    const PixelRect target(0, 0, size.width(), size.height());
    const PixelRect& bounds = sourceBuffer->bounds;
    // At the image's own size no resampling is needed, so the plain read serves and its depth
    // rules apply.
    if (bounds.Width() == size.width() && bounds.Height() == size.height()) {
        return ReadSourcePixels(out);
    }
    // A null image makes PixelLayout describe sourceBuffer, whose channel count the resize needs.
    const ::PixelLayout layout = PixelLayout(nullptr);
    if (out.bytesPerSample == sourceBuffer->bytesPerSample) {
        return ImageResize::ResizeImage(out, *sourceBuffer, sourceBuffer->bytesPerSample, layout,
                                        bounds, target, 1, IdealThreadCount());
    }
    if (out.bytesPerSample == 1 && sourceBuffer->bytesPerSample == 2) {
        // The depth is reduced at full size before the resize, so this path briefly needs a second
        // 8-bit copy of the whole image.
        VLImageBuffer reduced(bounds, 1, sourceBuffer->channels);
        ConvertOverlap16To8(reduced, *sourceBuffer);
        return ImageResize::ResizeImage(out, reduced, 1, layout, bounds, target, 1,
                                        IdealThreadCount());
    }
    return VLResult::kError;
}

VLResult StandaloneHostAdapter::ReadScaledPixels(Image<unsigned char>& out, QSize size,
                                                 bool allowPyramid) {
    // The lambda is the full-source path handed to the shared helper. It writes into out's own
    // buffer and takes the size by reference, so it is valid only during this call.
    return ReadScaledThroughPyramid(pyramid, out, size.width(), size.height(), PixelLayout(nullptr),
                                    allowPyramid,
                                    [&] { return ReadSourcePixelsAtSize(out.buffer, size); });
}

VLResult StandaloneHostAdapter::ReadScaledMask(Image<unsigned char>& /*out*/, QSize /*size*/) {
    // Success with out left as it was: HasMask is false, so there are no mask pixels to deliver.
    return VLResult::kSuccess;
}

std::shared_ptr<VLImageBuffer> StandaloneHostAdapter::MaskBuffer() {
    return nullptr;
}

VLResult StandaloneHostAdapter::WriteResult(const VLImageBuffer& result) {
    if (!currentImageIO) {
        return VLResult::kError;
    }
    try {
        // The buffer belongs to currentImageIO, which keeps it after the local pointer goes, so
        // the copied pixels outlive this call. Only the overlap with result is written, and
        // several results with different bounds can fill it piece by piece.
        const std::shared_ptr<VLImageBuffer> target = currentImageIO->ReadPixels(PixelRect());
        if (!target) {
            return VLResult::kOutOfMemory;
        }
        CopyOverlapSameDepth(*target, result);
    } catch (...) {
        return VLResult::kOutOfMemory;
    }
    return VLResult::kSuccess;
}

::PixelLayout StandaloneHostAdapter::PixelLayout(const std::shared_ptr<VLImageBuffer>& image) {
    // The channel count comes from the given image, else from the loaded file, else it is 3.
    // Exactly four channels set the layout's extra-channel flag; the colour part is always
    // three-channel RGB.
    int channels = 3;
    if (image) {
        channels = image->channels;
    } else if (sourceBuffer) {
        channels = sourceBuffer->channels;
    }
    return ::PixelLayout(::PixelLayout::kModeRGB, 3, channels == 4, 1, 1);
}

// Handles equal modes, CMYK to RGB and RGB to gray. For any other pair out is left unchanged, so
// the caller should give it a usable value beforehand.
void StandaloneHostAdapter::ConvertColor(int fromMode, const HostColor& in, int toMode,
                                         HostColor& out) {
    if (fromMode == toMode) {
        out = in;
        return;
    }
    if (fromMode == ::PixelLayout::kModeCMYK && toMode == ::PixelLayout::kModeRGB) {
        // The CMYK components are stored inverted: 255 means no ink and 0 means full ink. An input
        // of 255 becomes 0.0 and an input of 0 becomes 1.0 before the conversion.
        const CmykD cmyk{(255 - in[0]) / 255.0, (255 - in[1]) / 255.0, (255 - in[2]) / 255.0,
                         (255 - in[3]) / 255.0};
        RgbD rgb{};
        CmykToRgb(cmyk, rgb);
        // The casts cut off the fraction, so 0.5 becomes 127. The fourth component is set to 255.
        out = {static_cast<std::uint16_t>(rgb.r * 255), static_cast<std::uint16_t>(rgb.g * 255),
               static_cast<std::uint16_t>(rgb.b * 255), 255};
        return;
    }
    if (fromMode == ::PixelLayout::kModeRGB && toMode == ::PixelLayout::kModeGray) {
        // Plain average of the three channels without luminance weights. Adding 1 before dividing
        // by 3 rounds to nearest: a sum of 31 gives 10 and a sum of 32 gives 11.
        const auto gray = static_cast<std::uint16_t>((in[0] + in[1] + in[2] + 1) / 3);
        out = {gray, gray, gray, gray};
    }
}

VLResult StandaloneHostAdapter::ConvertImageColorSpace(Image<unsigned char>& /*image*/,
                                                       QPoint /*position*/) {
    return VLResult::kSuccess;
}

VLResult StandaloneHostAdapter::ForegroundColor(HostColor& out) {
    // Only the first three components are set, here and in BackgroundColor; the fourth keeps the
    // caller's value.
    out[0] = out[1] = out[2] = 170;
    return VLResult::kSuccess;
}

VLResult StandaloneHostAdapter::BackgroundColor(HostColor& out) {
    out[0] = out[1] = out[2] = 85;
    return VLResult::kSuccess;
}

bool StandaloneHostAdapter::NewLayerAvailable() {
    return false;
}

bool StandaloneHostAdapter::JobFlag() {
    return false;
}

bool StandaloneHostAdapter::HostFlag() {
    return true;
}

// Converts image to the display's colours. With a null out the result replaces the image's own
// colour samples; otherwise image stays unchanged and out receives width times height pixels of 4
// bytes, with no gap between rows.
void StandaloneHostAdapter::ColorCorrectForDisplay(Image<unsigned char>& image, QPoint /*offset*/,
                                                   unsigned char* out) {
    const PixelRect bounds = image.Bounds();
    if (bounds.IsEmpty() || image.Data() == nullptr) {
        return;
    }
    const int width = bounds.Width();
    const int height = bounds.Height();

    const bool forceSrgb = Preferences().ForceSrgb();
    const QByteArray destinationBytes = forceSrgb ? QByteArray() : DisplayProfileBytes();
    const QByteArray sourceBytes =
        currentImageIO && currentImageIO->profileSize > 0 ? currentImageIO->profile : QByteArray();

    // Making a transform takes milliseconds; it is kept while both profiles stay the same.
    if (!displayTransform || displayTransform->sourceBytes != sourceBytes ||
        displayTransform->destinationBytes != destinationBytes) {
        // The old transform is released before the new one is made, so the two never exist side by
        // side.
        displayTransform.reset();
        displayTransform = std::make_unique<DisplayTransform>(sourceBytes, destinationBytes);
    }
    const cmsHTRANSFORM transform = displayTransform->transform;
    // Without a transform neither image nor out is written.
    if (transform == nullptr) {
        return;
    }
    const int start = image.layout.ColorStart();
    // Packed red, green, blue rows are the transform's own layout: they go in as they are.
    const bool packedRows = image.pixelStride == 3 && start == 0;
    // Bands of rows on the thread pool: each pixel's answer depends on that pixel alone, and
    // the transform may be shared between threads. Each row goes through a scratch row of its
    // band, so no copy of the whole picture is made.
    std::vector<int> bands(static_cast<size_t>(std::clamp(IdealThreadCount(), 1, height)));
    // The number of bands is held between 1 and the height, so each has at least one row. The
    // vector holds the band numbers because blockingMap walks a container.
    std::iota(bands.begin(), bands.end(), 0);
    const int bandCount = static_cast<int>(bands.size());
    const size_t rowSamples = static_cast<size_t>(width) * 3;
    // The call returns only after the last band, which is why the lambda may capture locals by
    // reference. Bands write separate rows, so no lock is needed.
    QtConcurrent::blockingMap(bands, [&](int band) {
        // Neighbouring bands share the same boundary formula, so no row is skipped or done twice.
        // Ten rows in four bands give 0-2, 2-5, 5-7 and 7-10, each end excluded. The 64-bit
        // product avoids overflow for tall images.
        const int top = static_cast<int>(int64_t{height} * band / bandCount);
        const int bottom = static_cast<int>(int64_t{height} * (band + 1) / bandCount);
        std::vector<unsigned char> packed(packedRows ? 0 : rowSamples);
        std::vector<unsigned char> translated(rowSamples);
        for (int y = top; y < bottom; ++y) {
            unsigned char* row = image.Row(bounds.top + y);
            // Pixels with another stride or channel offset are gathered into three-byte pixels
            // first. Samples outside the three colour channels are not read.
            if (!packedRows) {
                for (int x = 0; x < width; ++x) {
                    const unsigned char* pixel = row + static_cast<size_t>(x) * image.pixelStride;
                    unsigned char* to = packed.data() + static_cast<size_t>(x) * 3;
                    to[0] = pixel[start];
                    to[1] = pixel[start + 1];
                    to[2] = pixel[start + 2];
                }
            }
            cmsDoTransform(transform, packedRows ? row : packed.data(), translated.data(),
                           static_cast<cmsUInt32Number>(width));
            if (out != nullptr) {
                unsigned char* to = out + static_cast<size_t>(y) * width * 4;
                for (int x = 0; x < width; ++x, to += 4) {
                    const unsigned char* t = translated.data() + static_cast<size_t>(x) * 3;
                    // The output order is blue, green, red, then an opaque alpha of 255, while the
                    // transform delivers red first.
                    to[0] = t[2];
                    to[1] = t[1];
                    to[2] = t[0];
                    to[3] = 255;
                }
            } else if (packedRows) {
                std::memcpy(row, translated.data(), rowSamples);
            } else {
                // Writing back channel by channel keeps a fourth sample of the pixel, which a
                // whole-row copy would overwrite.
                for (int x = 0; x < width; ++x) {
                    const unsigned char* t = translated.data() + static_cast<size_t>(x) * 3;
                    unsigned char* pixel = row + static_cast<size_t>(x) * image.pixelStride;
                    pixel[start] = t[0];
                    pixel[start + 1] = t[1];
                    pixel[start + 2] = t[2];
                }
            }
        }
    });
}

bool StandaloneHostAdapter::HasMultipleFiles() {
    return FileCount() > 1;
}

int StandaloneHostAdapter::FileCount() {
    return static_cast<int>(files.size());
}

int StandaloneHostAdapter::CurrentFileIndex() {
    return currentFileId;
}

void StandaloneHostAdapter::ShowLoadWarning(const QString& text) {
    ShowPromptMessage(UserPrompt::Icon::kWarning, FilterTitle(), text);
}

// Loads the file with this id, or the first remaining one if that fails. With ids 0, 1 and 2, a
// failure of 1 removes it and goes on with 0. Each failed round removes an entry, so the loop
// ends. Callers should read CurrentFileIndex afterwards, as it may differ from the id they asked
// for.
bool StandaloneHostAdapter::LoadFile(int id, bool interactive) {
    for (;;) {
        // An id that is not in the list ends the call without trying another file and without
        // touching the loaded image.
        if (!files.contains(id)) {
            return false;
        }
        const QString path = files.value(id).path;
        auto io = std::make_shared<ImageIO>();
        QString failure;
        try {
            io->Load(path);
        } catch (const ImageIOException& error) {
            failure = tr("Unable to load '%1': %2").arg(path, error.Message());
        } catch (const std::bad_alloc&) {
            failure = tr("Unable to load '%1': Ran out of memory.").arg(path);
        } catch (...) {
            failure = tr("Unable to load '%1'. Please verify that it is a valid %2 image.")
                          .arg(path, ImageIO::FormatName(path));
        }
        if (!failure.isEmpty() || !io->image) {
            // Removal also tells listeners through FilesRemoved, and it makes the test below fail
            // for this id. Non-interactive loads drop the file without a message.
            RemoveFiles({id});
            if (interactive) {
                ShowLoadWarning(failure);
            }
        }
        if (files.contains(id)) {
            currentFileId = id;
            // Unmapping the previous photograph and its levels takes milliseconds that the new
            // image's first frame would wait for: the last references go to the thread pool.
            // The old pixels stay readable while the reset waits for a running step.
            std::vector<std::shared_ptr<const void>> previous(pyramid.levels.begin(),
                                                              pyramid.levels.end());
            DestroyImagePyramid();
            previous.push_back(std::move(pyramidSource));
            previous.push_back(std::move(sourceBuffer));
            // A caller of CurrentImageIO may still hold this object. Its buffers are taken away
            // only when this adapter is the sole owner, since otherwise that holder would find
            // them gone.
            if (currentImageIO && currentImageIO.use_count() == 1) {
                previous.push_back(std::move(currentImageIO->image));
                previous.push_back(std::move(currentImageIO->outputImage));
            }
            // The vector is moved into the task so that no reference stays behind on this thread.
            // The lambda is mutable because clearing changes its captured vector.
            QThreadPool::globalInstance()->start(
                [held = std::move(previous)]() mutable { held.clear(); });
            currentImageIO = io;
            currentPath = path;
            sourceBuffer = io->image;
            // A non-interactive load leaves pyramidSource null, since it was moved away above, and
            // starts no background work.
            if (interactive) {
                MakePyramidSource();
                BuildImagePyramid();
            }
            return true;
        }
        if (files.isEmpty()) {
            const GeneralFilter* context = GeneralFilter::Instance();
            // The host kind is asked of the filter's current adapter, which need not be this one.
            // With no file left the program quits unless that kind is 1.
            IHostAdapter* source = context != nullptr ? context->HostAdapter() : this;
            if (source->HostKind() != 1) {
                QCoreApplication::quit();
            }
            return false;
        }
        id = files.firstKey();
    }
}

void StandaloneHostAdapter::SetFileParameters(int id, const ParameterSet& parameters) {
    // Parameters for an id no longer in the list are dropped, so a late call cannot bring a
    // removed file back.
    auto it = files.find(id);
    if (it != files.end()) {
        it->parameters = parameters;
    }
}

ParameterSet StandaloneHostAdapter::FileParameters(int id) {
    const auto it = files.constFind(id);
    if (it != files.constEnd()) {
        return it->parameters;
    }
    // An unknown id gets the filter's current parameters, or a default set when there is no
    // filter.
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->CurrentParameters() : ParameterSet();
}

QString StandaloneHostAdapter::FilePath(int id) {
    const auto it = files.constFind(id);
    return it != files.constEnd() ? it->path : QString();
}

bool StandaloneHostAdapter::ImageFlag() {
    return false;
}

int StandaloneHostAdapter::FileRandomValue(int id) {
    const auto it = files.constFind(id);
    return it != files.constEnd() ? it->randomValue : 0;
}

bool StandaloneHostAdapter::HostRecordFlag() {
    return true;
}

int StandaloneHostAdapter::HostKind() {
    return hostKind;
}

QString StandaloneHostAdapter::HostNameAndVersion() {
    return hostNameAndVersion;
}

bool StandaloneHostAdapter::ParametersFromDescriptor() {
    return false;
}

bool StandaloneHostAdapter::InSmartLayer() {
    return false;
}

bool StandaloneHostAdapter::PlayedBackInAction() {
    return false;
}

void StandaloneHostAdapter::PrepareResultBuffer(QSize size) {
    if (!currentImageIO) {
        return;
    }
    // An empty size passes an empty rectangle, the same request WriteResult makes. The returned
    // pointer is ignored because the call is made for its effect on currentImageIO.
    if (size.isEmpty()) {
        currentImageIO->ReadPixels(PixelRect());
    } else {
        currentImageIO->ReadPixels(PixelRect(0, 0, size.width(), size.height()));
    }
}

bool StandaloneHostAdapter::ImageModeFlag() {
    return false;
}

// Reads another file of the list without disturbing the current image, its pyramid or
// currentFileId. On failure the file leaves the list, a warning is shown even though no
// interactive flag was given, and layout keeps its old value.
std::shared_ptr<VLImageBuffer> StandaloneHostAdapter::LoadFileViaImageIO(int id,
                                                                         ::PixelLayout& layout) {
    if (!files.contains(id)) {
        return nullptr;
    }
    const QString path = files.value(id).path;
    QString failure;
    try {
        // The ImageIO is gone when the function returns; the shared pointer alone keeps the pixels
        // alive for the caller.
        ImageIO io;
        io.Load(path);
        if (io.image) {
            layout = ::PixelLayout(::PixelLayout::kModeRGB, 3, io.image->channels == 4, 1, 1);
            return io.image;
        }
        failure = tr("Unable to load '%1'").arg(path);
    } catch (const ImageIOException& error) {
        failure = tr("Unable to load '%1': %2").arg(path, error.Message());
    } catch (...) {
        failure = tr("Unable to load '%1'").arg(path);
    }
    RemoveFiles({id});
    ShowLoadWarning(failure);
    return nullptr;
}

QList<int> StandaloneHostAdapter::FileIds() {
    return files.keys();
}

void StandaloneHostAdapter::RemoveFiles(const QList<int>& ids) {
    QList<int> removed;
    for (const int id : ids) {
        // Ids that are not in the list are skipped, so the signal names just the files really
        // removed and is not sent when there were none.
        if (files.remove(id) > 0) {
            removed.append(id);
        }
    }
    if (!removed.isEmpty()) {
        emit FilesRemoved(removed);
    }
    // The current id is cleared only when the list is empty, and after the signal, so listeners
    // still see the previous value. Otherwise it stays until LoadFile sets another.
    if (files.isEmpty()) {
        currentFileId = -1;
    }
}

void StandaloneHostAdapter::AddFiles(const QStringList& paths) {
    RandomGenerator generator(QTime::currentTime().msecsSinceStartOfDay());
    QList<int> added;
    for (QString path : paths) {
        // Slashes are unified before the comparison, so a\b.jpg and a/b.jpg count as one file. As
        // each new path is inserted at once, a duplicate within the same call is skipped too.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        bool known = false;
        for (const FileRecord& record : std::as_const(files)) {
            if (record.path == path) {
                known = true;
                break;
            }
        }
        if (known) {
            continue;
        }
        FileRecord record;
        record.path = path;
        // The value is drawn once when the file is added and stays with its record, so
        // FileRandomValue gives the same answer for as long as the file is listed.
        record.randomValue = generator.NextInt(2147483647);
        files.insert(nextFileId, record);
        added.append(nextFileId);
        ++nextFileId;
    }
    // Sent even when every path was already known; listeners must accept an empty list.
    emit FilesAdded(added);
}

bool StandaloneHostAdapter::AutomationFlag() {
    return false;
}

bool StandaloneHostAdapter::HasStarted() {
    return true;
}

void StandaloneHostAdapter::onOK() {
    const GeneralFilter* context = GeneralFilter::Instance();
    IHostAdapter* source = context != nullptr ? context->HostAdapter() : this;
    // Rendering is requested for all listed files at once, and only when the filter's adapter
    // reports a kind other than 1.
    if (source->HostKind() != 1) {
        emit RenderFiles(FileIds());
    }
}

void StandaloneHostAdapter::onCancel() {}

void StandaloneHostAdapter::onFinishedRendering(int /*id*/, int /*result*/) {}

void StandaloneHostAdapter::MakePyramidSource() {
    // The old source is dropped first, so BuildImagePyramid does nothing when no file is loaded.
    pyramidSource.reset();
    if (!sourceBuffer) {
        return;
    }
    const ::PixelLayout layout = PixelLayout(sourceBuffer);
    if (sourceBuffer->bytesPerSample == 1) {
        pyramidSource = std::make_shared<Image<unsigned char>>(layout, *sourceBuffer);
        return;
    }
    // The pyramid works on 8-bit samples, so a 16-bit file needs a reduced copy of its own, held
    // in memory beside the original.
    auto reduced = std::make_shared<Image<unsigned char>>(layout, sourceBuffer->bounds);
    ConvertOverlap16To8(reduced->buffer, *sourceBuffer);
    pyramidSource = reduced;
}

void StandaloneHostAdapter::BuildImagePyramid() {
    if (pyramidSource) {
        pyramid.Build(pyramidSource, nullptr);
    }
}

void StandaloneHostAdapter::DestroyImagePyramid() {
    pyramid.Reset();
}

void StandaloneHostAdapter::PyramidCompleted() {
    emit ImagePyramidDone();
}
