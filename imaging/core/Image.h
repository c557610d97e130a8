#pragma once
// Typed images: a PixelLayout, an embedded VLImageBuffer and strides in samples of T.
//
// Sample types: unsigned char (0..255), unsigned short (0..32768: full scale is 32768, not
// 65535, everywhere inside the system) and float (the render stages' working values, 0..1 for
// colour). Pixel (x, y) in absolute coordinates starts at element (x - bounds.left) *
// pixelStride + (y - bounds.top) * rowStride of Data(); PixelAt and Row do that arithmetic in
// pointer-sized integers.
//
// Ownership: the allocating constructor owns its pixels; the view constructors borrow them, and
// the memory must outlive the view. Images are shared through shared pointers; they are neither
// copied nor moved (make a view instead).
//
// Errors: allocation failures throw std::bad_alloc (see VLImageBuffer); nothing else is checked:
// rectangles outside the bounds and mismatched layouts are the caller's fault.
//
// Threads: no locks. Workers read shared images and each writes only its own tile; an iterator
// belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLImageBuffer.h"

template <typename T>
class Image {
public:
    using Sample = T;

    PixelLayout layout;
    VLImageBuffer buffer;
    int32_t pixelStride = 0;
    int32_t rowStride = 0;
    int32_t diagonalStride = 0;

    // Owning image over rect; its samples are undefined until written.
    Image(const PixelLayout& layout_, const PixelRect& rect)
        : layout(WithTotal(layout_)), buffer(rect, sizeof(T), layout.totalChannels) {
        pixelStride = buffer.pixelStride;
        rowStride = buffer.rowStride;
        diagonalStride = buffer.diagonalStride;
    }

    // View over a buffer whose memory belongs to someone else; the layout is kept as given.
    Image(const PixelLayout& layout_, const VLImageBuffer& buffer_)
        : layout(layout_), buffer(buffer_) {
        pixelStride = buffer.pixelBytes / static_cast<int32_t>(sizeof(T));
        rowStride = buffer.rowBytes / static_cast<int32_t>(sizeof(T));
        diagonalStride = pixelStride + rowStride;
    }

    // View of the part of parent inside rect (clipped to parent's bounds): same layout, strides
    // and pixels. This is how a task gets its own tile of a shared output image.
    Image(const Image& parent, const PixelRect& rect)
        : layout(parent.layout),
          buffer(parent.buffer.Window(rect)),
          pixelStride(parent.pixelStride),
          rowStride(parent.rowStride),
          diagonalStride(parent.diagonalStride) {}

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image() = default;

    const PixelRect& Bounds() const { return buffer.bounds; }

    T* Data() { return reinterpret_cast<T*>(buffer.data); }
    const T* Data() const { return reinterpret_cast<const T*>(buffer.data); }

    T* PixelAt(int32_t x, int32_t y) { return Data() + Offset(x, y); }
    const T* PixelAt(int32_t x, int32_t y) const { return Data() + Offset(x, y); }

    // First sample of row y (the pixel at bounds.left).
    T* Row(int32_t y) { return PixelAt(buffer.bounds.left, y); }
    const T* Row(int32_t y) const { return PixelAt(buffer.bounds.left, y); }

    // Copies the overlap of both images' bounds from source, matching the layouts:
    // - alike layouts (PixelLayout::IsAlike) copy whole rows; when both have alpha at different
    //   positions, each pixel's colour samples are copied and the alpha sample moved to its place;
    // - other layouts copy, per pixel, the destination's colour samples from the source's colour
    //   samples; a source alpha is dropped and a destination alpha keeps its value.
    void CopyFrom(const Image& source) { CopyRegionFrom(source, source.Bounds()); }

    // The same copy restricted to rect ∩ bounds ∩ source's bounds; an empty overlap copies nothing.
    void CopyRegionFrom(const Image& source, const PixelRect& rect);
    void CopyRegionFrom(const PixelRect& rect, const Image& source) {
        CopyRegionFrom(source, rect);
    }

    // One pixel's samples with their layout. Built on its own, `samples` points at the inline room
    // (four colour samples and alpha at most) and the pixel serves as a colour value in that
    // layout; inside an iterator it points into the image.
    class Pixel {
    public:
        static constexpr int kMaxSamples = 5;

        PixelLayout layout;
        T room[kMaxSamples] = {};
        T* samples = room;

        Pixel() = default;
        explicit Pixel(const PixelLayout& layout_) : layout(layout_) {}
        Pixel(const Pixel& other) : layout(other.layout) { CopyState(other); }
        Pixel& operator=(const Pixel& other) {
            if (this != &other) {
                layout = other.layout;
                CopyState(other);
            }
            return *this;
        }

    private:
        void CopyState(const Pixel& other) {
            std::memcpy(room, other.room, sizeof(room));
            samples = other.samples == other.room ? room : other.samples;
        }
    };

    // The read-only counterpart of Pixel used by the const iterators.
    class ConstPixel {
    public:
        PixelLayout layout;
        const T* samples = nullptr;

        ConstPixel() = default;
        explicit ConstPixel(const PixelLayout& layout_) : layout(layout_) {}
    };

    // Walks a rectangle of an image and reports progress to an optional sink once per finished
    // line (row or column), reaching exactly `to` after the last one. The rectangle must lie
    // inside the image's bounds (it is not clipped). Typical use:
    //   for (it.Reset(rect); it.IsValid(); it.Advance()) { use it.current.samples }
    class IteratorInterface {
    public:
        virtual ~IteratorInterface() = default;
        virtual void ResetAll(ProgressUpdateSink* sink = nullptr, double from = 0.0,
                              double to = 1.0) = 0;
        virtual void Reset(const PixelRect& rect, ProgressUpdateSink* sink = nullptr,
                           double from = 0.0, double to = 1.0) = 0;
        // Must not be called once IsValid() is false.
        virtual void Advance() = 0;
        virtual bool IsValid() const = 0;
        // True on the first pixel of every line, including the very first pixel.
        virtual bool AtLineStart() const = 0;
    };

    class ConstIteratorInterface {
    public:
        virtual ~ConstIteratorInterface() = default;
        virtual void ResetAll(ProgressUpdateSink* sink = nullptr, double from = 0.0,
                              double to = 1.0) = 0;
        virtual void Reset(const PixelRect& rect, ProgressUpdateSink* sink = nullptr,
                           double from = 0.0, double to = 1.0) = 0;
        virtual void Advance() = 0;
        virtual bool IsValid() const = 0;
        virtual bool AtLineStart() const = 0;
    };

private:
    // The walk shared by the three iterators. kColumns: lines are columns (top to bottom, then
    // the next column to the right); otherwise lines are rows.
    template <typename Base, typename PixelType, typename ImageType, bool kColumns>
    class Walker : public Base {
    public:
        ImageType* image;
        PixelRect rect;
        int32_t x = 0;
        int32_t y = 0;
        PixelType current;
        uint64_t visited = 0;
        int64_t total = 0;
        ProgressUpdateSink* sink = nullptr;
        double from = 0.0;
        double to = 1.0;
        // Elements of T from one pixel of a line to the next, and from the position after the
        // last pixel of a line to the first pixel of the next line.
        int32_t step = 0;
        int32_t lineSkip = 0;

        explicit Walker(ImageType& image_) : image(&image_), current(image_.layout) {}

        void ResetAll(ProgressUpdateSink* sink_ = nullptr, double from_ = 0.0,
                      double to_ = 1.0) final {
            Reset(image->Bounds(), sink_, from_, to_);
        }

        void Reset(const PixelRect& rect_, ProgressUpdateSink* sink_ = nullptr, double from_ = 0.0,
                   double to_ = 1.0) final {
            rect = rect_;
            if (rect.IsEmpty()) {
                // Exhausted at once: the position is already past the last line.
                x = kColumns ? rect.right : rect.left;
                y = kColumns ? rect.top : rect.bottom;
                return;
            }
            x = rect.left;
            y = rect.top;
            current.samples = image->PixelAt(x, y);
            if (kColumns) {
                step = image->rowStride;
                lineSkip = image->pixelStride - rect.Height() * image->rowStride;
            } else {
                step = image->pixelStride;
                lineSkip = image->rowStride - rect.Width() * image->pixelStride;
            }
            visited = 0;
            total = int64_t{rect.Width()} * rect.Height();
            sink = sink_;
            from = from_;
            to = to_;
        }

        void Advance() final {
            ++visited;
            int32_t& along = kColumns ? y : x;
            int32_t& across = kColumns ? x : y;
            const int32_t lineEnd = kColumns ? rect.bottom : rect.right;
            if (++along < lineEnd) {
                current.samples += step;
                return;
            }
            along = kColumns ? rect.top : rect.left;
            ++across;
            // The pointer moves on only while lines remain, so it never leaves the image.
            if (across < (kColumns ? rect.right : rect.bottom)) {
                current.samples += step + lineSkip;
            }
            if (sink != nullptr) {
                sink->Update(from + (to - from) * (static_cast<double>(visited) /
                                                   static_cast<double>(total)));
            }
        }

        bool IsValid() const final { return kColumns ? x < rect.right : y < rect.bottom; }
        bool AtLineStart() const final { return kColumns ? y == rect.top : x == rect.left; }
    };

public:
    // Rows top to bottom, each row left to right.
    class LeftToRightTopToBottomIterator final
        : public Walker<IteratorInterface, Pixel, Image, false> {
    public:
        explicit LeftToRightTopToBottomIterator(Image& image_)
            : Walker<IteratorInterface, Pixel, Image, false>(image_) {}
    };

    // Columns left to right, each column top to bottom.
    class TopToBottomLeftToRightIterator final
        : public Walker<IteratorInterface, Pixel, Image, true> {
    public:
        explicit TopToBottomLeftToRightIterator(Image& image_)
            : Walker<IteratorInterface, Pixel, Image, true>(image_) {}
    };

    // Rows top to bottom, read only.
    class LeftToRightTopToBottomConstIterator final
        : public Walker<ConstIteratorInterface, ConstPixel, const Image, false> {
    public:
        explicit LeftToRightTopToBottomConstIterator(const Image& image_)
            : Walker<ConstIteratorInterface, ConstPixel, const Image, false>(image_) {}
    };

private:
    static PixelLayout WithTotal(PixelLayout l) {
        l.UpdateTotalChannels();
        return l;
    }

    std::ptrdiff_t Offset(int32_t x, int32_t y) const {
        return static_cast<std::ptrdiff_t>(x - buffer.bounds.left) * pixelStride +
               static_cast<std::ptrdiff_t>(y - buffer.bounds.top) * rowStride;
    }
};

// Destroys and frees an image (also a mask); nothing for a null pointer.
template <typename T>
void DeleteImage(Image<T>* image) {
    delete image;
}

template <typename T>
void Image<T>::CopyRegionFrom(const Image& source, const PixelRect& rect) {
    const PixelRect region = rect.Intersected(Bounds()).Intersected(source.Bounds());
    if (region.IsEmpty()) {
        return;
    }
    const PixelLayout& src = source.layout;
    const PixelLayout& dst = layout;
    const int32_t width = region.Width();

    if (src.IsAlike(dst)) {
        if (src.hasAlpha && (src.alphaLast != 0) != (dst.alphaLast != 0)) {
            const int32_t srcColor = src.ColorStart();
            const int32_t dstColor = dst.ColorStart();
            const int32_t srcAlpha = src.AlphaPosition();
            const int32_t dstAlpha = dst.AlphaPosition();
            for (int32_t y = region.top; y < region.bottom; ++y) {
                const T* s = source.PixelAt(region.left, y);
                T* d = PixelAt(region.left, y);
                for (int32_t i = 0; i < width; ++i, s += source.pixelStride, d += pixelStride) {
                    for (int32_t c = 0; c < dst.colorChannels; ++c) {
                        d[dstColor + c] = s[srcColor + c];
                    }
                    d[dstAlpha] = s[srcAlpha];
                }
            }
            return;
        }
        const int32_t n = dst.totalChannels;
        if (source.pixelStride == n && pixelStride == n) {
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(n) * sizeof(T);
            for (int32_t y = region.top; y < region.bottom; ++y) {
                std::memcpy(PixelAt(region.left, y), source.PixelAt(region.left, y), bytes);
            }
            return;
        }
        // Views whose pixels are wider than their layout: the same copy, pixel by pixel.
        for (int32_t y = region.top; y < region.bottom; ++y) {
            const T* s = source.PixelAt(region.left, y);
            T* d = PixelAt(region.left, y);
            for (int32_t i = 0; i < width; ++i, s += source.pixelStride, d += pixelStride) {
                std::memcpy(d, s, static_cast<size_t>(n) * sizeof(T));
            }
        }
        return;
    }

    // Layouts not alike: colour samples only. Never read more colour samples than a source pixel
    // has, even when the channel counts disagree.
    const int32_t count = std::min(dst.colorChannels, src.colorChannels);
    const int32_t srcColor = src.ColorStart();
    const int32_t dstColor = dst.ColorStart();
    for (int32_t y = region.top; y < region.bottom; ++y) {
        const T* s = source.PixelAt(region.left, y) + srcColor;
        T* d = PixelAt(region.left, y) + dstColor;
        for (int32_t i = 0; i < width; ++i, s += source.pixelStride, d += pixelStride) {
            for (int32_t c = 0; c < count; ++c) {
                d[c] = s[c];
            }
        }
    }
}
