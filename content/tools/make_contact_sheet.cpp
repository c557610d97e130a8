// make_contact_sheet: renders every main preset of the staged factory catalogue on one
// photograph and lays the results out as one labelled sheet, category by category, so that a
// person can judge the looks side by side.
//
//   make_contact_sheet <content folder> <share folder> <photograph> <sheet.jpg> [width]
//
// The share folder is the one that holds Velmora/Emulsor 5 (the build tree's staged share
// folder); width is the width of each picture on the sheet (default 240). Every preset is
// read from its staged file, as the program would load it. Each picture is rendered as the
// preview of the whole photograph at the sheet's scale, so grain, blur and sharpening keep the
// size they have on the full-size picture. Exit status 0 on success, 1 with the reason on
// standard error.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>

#include "content/FactoryTables.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/Filter.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "make_contact_sheet: %s\n", message.toLocal8Bit().constData());
    return 1;
}

std::shared_ptr<VLImageBuffer> ToBuffer(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    auto buffer = std::make_shared<VLImageBuffer>(PixelRect(0, 0, rgb.width(), rgb.height()), 1, 3);
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(buffer->PixelAddress(0, y), rgb.constScanLine(y),
                    static_cast<size_t>(rgb.width()) * 3);
    }
    return buffer;
}

QImage ToImage(const VLImageBuffer& buffer) {
    const PixelRect bounds = buffer.bounds;
    QImage image(bounds.Width(), bounds.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bounds.Height(); ++y) {
        std::memcpy(image.scanLine(y), buffer.PixelAddress(bounds.left, bounds.top + y),
                    static_cast<size_t>(bounds.Width()) * 3);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    if (argc < 5) {
        return Fail(QStringLiteral(
            "usage: make_contact_sheet <content folder> <share folder> <photograph> <sheet.jpg> "
            "[width]"));
    }
    // The factory settings and textures are read from the given share folder.
    qputenv("EMULSOR_DATA_DIR", argv[2]);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int width = args.size() > 4 ? args[4].toInt() : 240;
    if (width < 32 || width > 2000) {
        return Fail(QStringLiteral("the width is 32..2000"));
    }

    InstallEmulsorPipelines();
    FactoryTables tables;
    QString error;
    if (!LoadFactoryTables(args[0], tables, error)) {
        return Fail(error);
    }
    const QImage photo(args[2]);
    if (photo.isNull()) {
        return Fail(args[2] + QStringLiteral(": cannot be read"));
    }
    const QImage small = photo.scaledToWidth(width, Qt::SmoothTransformation);
    const auto source = ToBuffer(small);
    const PixelRect bounds = source->bounds;
    const PixelRect full(0, 0, photo.width(), photo.height());
    const double zoom = static_cast<double>(small.width()) / photo.width();
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    const QString root = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/Velmora/Emulsor 5");

    // Layout: one header row per category, then its presets in rows of `columns`.
    const int columns = 12;
    const int label = 30;
    const int gap = 8;
    const int header = 34;
    const int cellWidth = bounds.Width() + gap;
    const int cellHeight = bounds.Height() + label + gap;
    QStringList categories;
    QMap<QString, QList<const MainPreset*>> byCategory;
    for (const MainPreset& preset : tables.mainPresets) {
        if (!byCategory.contains(preset.category)) {
            categories.append(preset.category);
        }
        byCategory[preset.category].append(&preset);
    }
    int height = gap;
    for (const QString& category : categories) {
        const int rows = (static_cast<int>(byCategory[category].size()) + columns - 1) / columns;
        height += header + rows * cellHeight;
    }
    QImage sheet(gap + columns * cellWidth, height, QImage::Format_RGB888);
    sheet.fill(QColor(38, 38, 38));
    QPainter painter(&sheet);
    QFont headerFont = painter.font();
    headerFont.setPixelSize(20);
    headerFont.setBold(true);
    QFont labelFont = painter.font();
    labelFont.setPixelSize(11);

    int y = gap;
    int rendered = 0;
    for (const QString& category : categories) {
        painter.setFont(headerFont);
        painter.setPen(QColor(235, 235, 235));
        painter.drawText(QRect(gap, y, sheet.width() - 2 * gap, header - 6),
                         Qt::AlignLeft | Qt::AlignBottom, category);
        y += header;
        const QList<const MainPreset*>& presets = byCategory[category];
        for (int i = 0; i < presets.size(); ++i) {
            const MainPreset& preset = *presets[i];
            ParameterSet parameters;
            filter->FillDefaultParameters(parameters);
            const QString path = root + QStringLiteral("/Emulsor/") +
                                 MainPresetFileName(preset.category, preset.name);
            if (!ReadSettingFile(path, parameters)) {
                return Fail(path + QStringLiteral(": cannot be read"));
            }
            auto output = std::make_shared<VLImageBuffer>(bounds, 1, 3);
            RenderJob job(nullptr, nullptr, filter, zoom, true, parameters, false, false,
                          PixelLayout(PixelLayout::kModeRGB, 3, false), full, full, full, 1, 0,
                          source, output, nullptr, nullptr, bounds, bounds);
            const VLResult result = RenderFinalImage(job);
            if (result != VLResult::kSuccess) {
                return Fail(preset.name +
                            QStringLiteral(": render failed (%1)").arg(static_cast<int>(result)));
            }
            const int x = gap + (i % columns) * cellWidth;
            const int top = y + (i / columns) * cellHeight;
            painter.drawImage(x, top, ToImage(*output));
            painter.setFont(labelFont);
            painter.setPen(QColor(220, 220, 220));
            painter.drawText(QRect(x, top + bounds.Height() + 2, bounds.Width(), label - 2),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, preset.name);
            ++rendered;
        }
        y += static_cast<int>((presets.size() + columns - 1) / columns) * cellHeight;
    }
    painter.end();
    if (!sheet.save(args[3], nullptr, 90)) {
        return Fail(args[3] + QStringLiteral(": cannot be written"));
    }
    std::printf("make_contact_sheet: %d presets on %s (%dx%d)\n", rendered,
                args[3].toLocal8Bit().constData(), sheet.width(), sheet.height());
    return 0;
}
