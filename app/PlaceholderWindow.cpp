/*
 * Shows one image of the current image source, scaled down to fit, and records whether the user
 * left with OK or Cancel. Initialize builds the widgets and must run before an image can be shown;
 * it then queues the first load on the event loop. That load and the source's file signals meet in
 * ShowFirstFileIfNone, which picks a file and lets ShowCurrentImage draw it. shownPath_ links the
 * two: while it is empty, there is no image to draw.
 */
#include "app/PlaceholderWindow.h"

#include <memory>

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <new>
#include <vector>

#include "app/BaseGraphicsApplication.h"
#include "model/GeneralFilter.h"
#include "system/SystemServices.h"

namespace {

// Upper limits for the scaled picture in pixels, not for the window.
constexpr int kMaxShownWidth = 1024;
constexpr int kMaxShownHeight = 768;

}  // namespace

PlaceholderWindow::PlaceholderWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QStringLiteral("FilterWindow"));
    setWindowIcon(ApplicationIcon());
}

PlaceholderWindow::~PlaceholderWindow() = default;

// Looked up anew at each use instead of being kept, so callers must handle null: there may be no
// filter context.
IHostAdapter* PlaceholderWindow::Source() const {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

void PlaceholderWindow::Initialize() {
    auto* layout = new QVBoxLayout(this);
    image_ = new QLabel(this);
    image_->setAlignment(Qt::AlignCenter);
    image_->setMinimumSize(320, 240);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    layout->addWidget(image_, 1);
    layout->addWidget(caption_);

    auto* buttons = new QHBoxLayout();
    auto* open = new QPushButton(tr("Open..."), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancelButton_ = cancel;
    okButton_ = new QPushButton(tr("OK"), this);
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);

    IHostAdapter* source = Source();
    // OK is hidden without a source and for host kind 1, which leaves Cancel and the window's own
    // closing.
    okButton_->setVisible(source != nullptr && source->HostKind() != 1);

    connect(open, &QPushButton::clicked, this, &PlaceholderWindow::showFileOpen);
    // WasCancelled is set before close(), because closeEvent emits mainWindowClosed and a receiver
    // may read the answer at once. The OK handler keeps the same order.
    connect(cancel, &QPushButton::clicked, this, [this] {
        WasCancelled = true;
        close();
    });
    connect(okButton_, &QPushButton::clicked, this, [this] {
        WasCancelled = false;
        close();
    });
    if (source != nullptr) {
        connect(source, &IHostAdapter::FilesAdded, this,
                [this](const QList<int>&) { ShowFirstFileIfNone(); });
        connect(source, &IHostAdapter::FilesRemoved, this,
                [this](const QList<int>&) { ShowFirstFileIfNone(); });
    }

    if (GeneralFilter* context = GeneralFilter::Instance()) {
        setWindowTitle(context->TitleText());
    }
    // A zero timer runs from the event loop, so loading starts only after Initialize has returned.
    QTimer::singleShot(0, this, &PlaceholderWindow::ShowFirstFileIfNone);
}

void PlaceholderWindow::showFileOpen() {
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Open Images"), lastFolder_, tr("Images (*.jpg *.jpeg *.tif *.tiff)"));
    if (paths.isEmpty()) {
        return;
    }
    lastFolder_ = QFileInfo(paths.first()).absolutePath();
    // Nothing is drawn from here: the picture changes only when the source's FilesAdded signal
    // arrives.
    if (IHostAdapter* source = Source()) {
        source->AddFiles(paths);
    }
}

void PlaceholderWindow::ShowFirstFileIfNone() {
    IHostAdapter* source = Source();
    if (source == nullptr) {
        return;
    }
    const QList<int> ids = source->FileIds();
    // Keeps the picture while the source's current file is still listed and a path is shown. If
    // the current file was removed, or nothing was loaded yet, the first listed file is loaded
    // instead.
    if (ids.contains(source->CurrentFileIndex()) && !shownPath_.isEmpty()) {
        return;
    }
    // Cleared before the attempt, so an empty list or a failed load ends in "No image" and not in
    // the old path.
    shownPath_.clear();
    if (!ids.isEmpty() && source->LoadFile(ids.first(), true)) {
        shownPath_ = source->CurrentFilePath();
    }
    ShowCurrentImage();
}

void PlaceholderWindow::ShowCurrentImage() {
    IHostAdapter* source = Source();
    if (source == nullptr || shownPath_.isEmpty()) {
        image_->clear();
        caption_->setText(tr("No image"));
        return;
    }
    const PixelRect bounds = source->ImageBounds();
    if (bounds.IsEmpty()) {
        return;
    }
    // The smallest factor wins, and 1.0 keeps small images from being enlarged. For 4096 x 2048
    // the factors are 0.25 and 0.375, so 0.25 gives 1024 x 512.
    const double fit = std::min({1.0, kMaxShownWidth / static_cast<double>(bounds.Width()),
                                 kMaxShownHeight / static_cast<double>(bounds.Height())});
    // A very flat image would otherwise truncate to nothing: 20000 x 5 has the factor 0.0512,
    // which makes the height 0.256 and so 0, raised to 1 here.
    const int width = std::max(1, static_cast<int>(bounds.Width() * fit));
    const int height = std::max(1, static_cast<int>(bounds.Height() * fit));
    try {
        Image<unsigned char> scaled(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                    PixelRect(0, 0, width, height));
        if (source->ReadScaledPixels(scaled, QSize(width, height), true) != VLResult::kSuccess) {
            caption_->setText(tr("The image cannot be shown."));
            return;
        }
        QImage shown(width, height, QImage::Format_RGB32);
        // Four bytes per pixel to match Format_RGB32. The cast comes first so that the product is
        // formed in size_t and not in int.
        std::vector<unsigned char> display(static_cast<size_t>(width) * height * 4);
        source->ColorCorrectForDisplay(scaled, QPoint(0, 0), display.data());
        // Copied row by row to where scanLine points, so the buffer's tight rows need not match
        // the row stride of the QImage.
        for (int y = 0; y < height; ++y) {
            std::copy_n(display.data() + static_cast<size_t>(y) * width * 4,
                        static_cast<size_t>(width) * 4, shown.scanLine(y));
        }
        image_->setPixmap(QPixmap::fromImage(shown));
    } catch (const std::bad_alloc&) {
        caption_->setText(tr("Ran out of memory showing the image."));
        return;
    }
    caption_->setText(QStringLiteral("%1 (%2 x %3)")
                          .arg(QFileInfo(shownPath_).fileName())
                          .arg(bounds.Width())
                          .arg(bounds.Height()));
}

void PlaceholderWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    DebugOutput(QStringLiteral("Editor window shown"));
    const QString answer = qEnvironmentVariable("EMULSOR_TEST_ANSWER");
    QPushButton* button = answer == QLatin1String("ok")       ? okButton_
                          : answer == QLatin1String("cancel") ? cancelButton_
                                                              : nullptr;
    // answered_ limits this to one press, even if the window is hidden and shown again. A variable
    // that is unset or holds another word leaves button null, as does a show before Initialize.
    if (button != nullptr && !answered_) {
        answered_ = true;
        // Pressed from the event loop, as a user's click would come.
        QTimer::singleShot(0, button, &QPushButton::click);
    }
}

void PlaceholderWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    DebugOutput(QStringLiteral("Editor window hidden"));
}

// Closing by other means than the two buttons also comes through here and leaves WasCancelled as
// it stands, which is true unless OK was pressed.
void PlaceholderWindow::closeEvent(QCloseEvent* event) {
    emit mainWindowClosed();
    event->accept();
}

// The window is only constructed here. The caller has to run Initialize, since the label and
// button pointers are null until then.
EditorWindowFactory PlaceholderWindowFactory() {
    return [](QWidget* parent, Qt::WindowFlags flags, int /*kind*/) {
        return std::make_shared<PlaceholderWindow>(parent, flags);
    };
}
