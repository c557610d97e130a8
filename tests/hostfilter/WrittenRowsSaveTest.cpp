// testhost's result file encoded while the plug-in writes the document back: the file is the
// plain save's byte for byte, a pixel written twice or a failed run leaves the target as it was.

#include "testhost/WrittenRowsSave.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

namespace {

using testhost::Document;
using testhost::WrittenRowsSave;

constexpr int kWidth = 60;
constexpr int kHeight = 40;

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Fixture {
    QTemporaryDir dir;
    ImageIO io;
    Document doc;

    // A TIFF of the depth loaded as testhost loads it, and a flat document of its pixels.
    explicit Fixture(int bytesPerSample) {
        VLImageBuffer image(PixelRect(0, 0, kWidth, kHeight), bytesPerSample, 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                for (int c = 0; c < 3 * bytesPerSample; ++c) {
                    image.PixelAddress(x, y)[c] = static_cast<unsigned char>(x * 7 + y * 3 + c);
                }
            }
        }
        ImageIO writer;
        writer.pixelFormat =
            bytesPerSample == 2 ? ImagePixelFormat::kRgb48 : ImagePixelFormat::kRgb24;
        writer.Save(image, QString(), Path("photo.tif"), 1.0F);
        io.Load(Path("photo.tif"));
        doc.width = kWidth;
        doc.height = kHeight;
        doc.bytesPerSample = bytesPerSample;
        doc.pixels.resize(doc.RowBytes() * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(doc.pixels.data() + y * doc.RowBytes(), io.image->PixelAddress(0, y),
                        doc.RowBytes());
        }
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The plug-in's write of a rectangle: new values there.
    void Write(WrittenRowsSave& save, const sdk::Rect32& r, unsigned char value) {
        for (int y = r.top; y < r.bottom; ++y) {
            std::memset(doc.pixels.data() + y * doc.RowBytes() + r.left * 3 * doc.bytesPerSample,
                        value, static_cast<std::size_t>(r.right - r.left) * 3 * doc.bytesPerSample);
        }
        save.Written(r);
    }

    // What the plain save after the run writes for the document as it is now.
    QByteArray PlainSave() {
        const VLImageBuffer buffer(doc.pixels.data(), static_cast<int32_t>(doc.RowBytes()),
                                   doc.bytesPerSample, 3, PixelRect(0, 0, kWidth, kHeight));
        io.pixelFormat =
            doc.bytesPerSample == 2 ? ImagePixelFormat::kRgb48 : ImagePixelFormat::kRgb24;
        io.Save(buffer, QString(), Path("plain.tif"), 1.0F);
        return Bytes(Path("plain.tif"));
    }

    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// Regions as the render hands them back: two above, a column as tall as the image, two below.
const sdk::Rect32 kRegions[] = {
    {0, 0, 20, 25}, {0, 25, 20, 50}, {0, 50, 40, 60}, {20, 0, 40, 25}, {20, 25, 40, 50}};

TEST(WrittenRowsSave, TheFileEncodedWhileWrittenIsThePlainSaveOfTheResult) {
    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        Fixture f(depth);
        {
            WrittenRowsSave save(f.io, f.doc, f.Path("out.tif"));
            unsigned char value = 10;
            for (const sdk::Rect32& r : kRegions) {
                f.Write(save, r, value += 40);
            }
            ASSERT_TRUE(save.Finish(true));
        }
        const QByteArray written = Bytes(f.Path("out.tif"));
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(written, f.PlainSave());
    }
}

TEST(WrittenRowsSave, ARewriteOrAFailedRunLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        bool rewrite;
        bool succeeded;
    };
    for (const Case& c : {Case{"rewritten", true, true}, Case{"failed", false, false},
                          Case{"rewritten and failed", true, false}}) {
        SCOPED_TRACE(c.name);
        Fixture f(1);
        {
            QFile old(f.Path("out.tif"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("earlier result");
        }
        const QStringList before = f.Files();
        WrittenRowsSave save(f.io, f.doc, f.Path("out.tif"));
        for (const sdk::Rect32& r : kRegions) {
            f.Write(save, r, 90);
        }
        if (c.rewrite) {
            // The top rows again, after they went to the encoder.
            f.Write(save, {0, 0, 10, 60}, 200);
        }
        EXPECT_FALSE(save.Finish(c.succeeded));
        EXPECT_EQ(Bytes(f.Path("out.tif")), QByteArray("earlier result"));
        EXPECT_EQ(f.Files(), before);
    }
}

}  // namespace
