/*
 * Makes a soft shadow once as a small picture and cuts it into four corners and four one-pixel
 * strips, which can then frame a rectangle of any size. BuildFrame draws a faint black square,
 * blurs it and stores the pieces in the ShadowFrame; both Make functions produce the same pieces.
 * DrawDropShadow needs a frame filled by one of them, sets the corners outside the rectangle and
 * repeats the strips along its sides.
 */
#include "preview/ShadowFrame.h"

#include <QPainter>
#include <cstdint>
#include <vector>

#include "imaging/GaussianBlur.h"
#include "imaging/core/AbortTester.h"

namespace {

constexpr int kSide = 24;
// The cut line: pieces meet at the picture's centre, so this must stay half of kSide.
constexpr int kHalf = 12;
constexpr int kRowBytes = kSide * 4;

void BuildFrame(ShadowFrame& frame) {
    // Four bytes a pixel, colour first and alpha last, as the blur's RGBA image expects.
    Image<unsigned char> picture(PixelLayout(PixelLayout::kModeRGB, 3, true),
                                 PixelRect(0, 0, kSide, kSide));
    for (int y = 0; y < kSide; ++y) {
        unsigned char* p = picture.Row(y);
        for (int x = 0; x < kSide; ++x, p += 4) {
            p[0] = p[1] = p[2] = 0;
            // A 6 by 6 square at about a quarter opacity, centred so that each quarter holds 3 by
            // 3 of its pixels and nine clear pixels remain on each side for the blur to spread
            // into.
            p[3] = (x >= 9 && x <= 14 && y >= 9 && y <= 14) ? 64 : 0;
            // Premultiplied from here on (the colour is black, so it stays 0).
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<unsigned char>((p[c] * p[3] + 127) / 255);
            }
        }
    }
    VLResult result = VLResult::kSuccess;
    DummyAbortTester never;
    GaussianBlur(result, picture, 1.7999999999999998, &never, false, nullptr, 0.0, 1.0);

    // Display byte order (blue first), packed rows of 96 bytes.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(kRowBytes) * kSide);
    for (int y = 0; y < kSide; ++y) {
        const unsigned char* p = picture.Row(y);
        unsigned char* q = bytes.data() + static_cast<std::size_t>(y) * kRowBytes;
        for (int x = 0; x < kSide; ++x, p += 4, q += 4) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    }
    // This image only borrows the bytes, which die with the function; copy() gives the pieces
    // memory of their own.
    const QImage whole(bytes.data(), kSide, kSide, kRowBytes, QImage::Format_ARGB32_Premultiplied);
    frame.topLeft = whole.copy(0, 0, kHalf, kHalf);
    frame.topRight = whole.copy(kHalf, 0, kHalf, kHalf);
    frame.bottomLeft = whole.copy(0, kHalf, kHalf, kHalf);
    frame.bottomRight = whole.copy(kHalf, kHalf, kHalf, kHalf);
    // The strips are one pixel thick and start at the centre line, where the shadow continues the
    // corners' inner edges.
    frame.top = whole.copy(kHalf, 0, 1, kHalf);
    frame.left = whole.copy(0, kHalf, kHalf, 1);
    frame.bottom = whole.copy(kHalf, kHalf, 1, kHalf);
    frame.right = whole.copy(kHalf, kHalf, kHalf, 1);
}

}  // namespace

void MakeDropShadow(ShadowFrame& frame) {
    BuildFrame(frame);
}

void MakeThumbnailShadow(ShadowFrame& frame) {
    BuildFrame(frame);
}

// Paints around the rectangle and leaves its inside alone. For x 100, y 50, w 200, h 80 the
// 12-pixel corners go to (88, 38), (300, 38), (88, 130) and (300, 130).
void DrawDropShadow(QPainter& painter, const ShadowFrame& frame, int x, int y, int w, int h) {
    painter.drawImage(x - frame.topLeft.width(), y - frame.topLeft.height(), frame.topLeft);
    painter.drawImage(x + w, y - frame.topRight.height(), frame.topRight);
    painter.drawImage(x - frame.bottomLeft.width(), y + h, frame.bottomLeft);
    painter.drawImage(x + w, y + h, frame.bottomRight);
    if (h > 0) {
        // One strip per pixel row, so the sides fit any height without scaling.
        for (int i = y; i < y + h; ++i) {
            painter.drawImage(x - frame.left.width(), i, frame.left);
            painter.drawImage(x + w, i, frame.right);
        }
    }
    if (w > 0) {
        for (int i = x; i < x + w; ++i) {
            painter.drawImage(i, y - frame.top.height(), frame.top);
            painter.drawImage(i, y + h, frame.bottom);
        }
    }
}
