/*
 * Turns preset requests into thumbnails, one render per timer turn. RequestThumbnail replaces the
 * client's waiting request, arms the timer and returns the placeholder; processQueue takes the
 * front request and RenderThumbnail filters the scaled source image and hands the pixmap to the
 * client. Because the render runs a nested event loop, requests, resets and client destruction can
 * all happen in the middle of it: no lock is held across it, the request is owned outside the
 * queue, and the client is checked again before delivery.
 */
#include "browser/ThumbnailFactory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMutexLocker>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "browser/BrowserHost.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "model/ParameterKeys.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"

namespace {

IHostAdapter* Host() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

bool HasCurrentImage(IHostAdapter* host) {
    return host != nullptr && host->CurrentFileIndex() != -1;
}

// Render purpose of a preset thumbnail.
constexpr int32_t kThumbnailPurpose = 3;

// How long a request waits before it looks again whether another final render has ended.
constexpr int kOtherRenderPollMs = 10;

void ReleaseFactory() {
    ThumbnailFactory::Instance()->ResetCache();
}

}  // namespace

// Queued requests hold bare client pointers; membership in this set is what RenderThumbnail tests
// before it calls one. Construct and destroy clients on the GUI thread, as the set has no lock.
FactoryClient::FactoryClient() {
    ThumbnailFactory::Instance()->clients.insert(this);
}

FactoryClient::~FactoryClient() {
    ThumbnailFactory::Instance()->clients.erase(this);
}

ThumbnailFactory* ThumbnailFactory::Instance() {
    static ThumbnailFactory factory;
    return &factory;
}

ThumbnailFactory::ThumbnailFactory() {
    GeneralFilter* context = GeneralFilter::Instance();
    // The filter kind is read once, when the factory is first used; with no filter context, kind 0
    // is created.
    const int kind = context != nullptr && context->GetFilter() ? context->GetFilter()->Kind() : 0;
    filter = CreateFilter(kind);
    turnTimer.setSingleShot(true);
    turnTimer.setInterval(0);
    connect(&turnTimer, &QTimer::timeout, this, &ThumbnailFactory::processQueue);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { Release(); });
        // Without exec() there is no aboutToQuit: the post routines run while the application
        // is being destroyed, before the window system goes.
        qAddPostRoutine(ReleaseFactory);
    }
}

ThumbnailFactory::~ThumbnailFactory() = default;

void ThumbnailFactory::Release() {
    turnTimer.stop();
    timerArmed = false;
    ResetCache();
    placeholder = QPixmap();
    source.reset();
    // No real request has this size, so the next one rebuilds the source and placeholder.
    sourceSize = QSize(-1, -1);
}

void ThumbnailFactory::RebuildSource(QSize size, double ratio) {
    screenOrigin = QPoint(0, 0);
    if (PresetBrowserWindow* window = CurrentPresetBrowserWindow()) {
        if (QWidget* widget = window->Window()) {
            if (QScreen* screen = QGuiApplication::screenAt(widget->mapToGlobal(QPoint(0, 0)))) {
                screenOrigin = screen->availableGeometry().topLeft();
            }
        }
    }
    // Recorded before the early returns below, so further requests of the same size do not rebuild
    // each time. RequestThumbnail compares size and ratio alone: a new image at an unchanged size
    // needs its own call to RebuildSource.
    sourceSize = size;
    sourceRatio = ratio > 0.0 ? ratio : 1.0;
    IHostAdapter* host = Host();
    if (!HasCurrentImage(host)) {
        QImage grey(size, QImage::Format_RGB888);
        grey.fill(Qt::lightGray);
        grey.setDevicePixelRatio(sourceRatio);
        placeholder = QPixmap::fromImage(grey);
        return;
    }
    if (size.width() <= 0 || size.height() <= 0) {
        source.reset();
        placeholder = QPixmap();
        return;
    }
    source = std::make_shared<Image<unsigned char>>(host->PixelLayout(nullptr),
                                                    PixelRect(0, 0, size.width(), size.height()));
    host->ReadScaledPixels(*source, size, true);
    placeholder = DisplayPixmap(host, *source, screenOrigin);
}

QPixmap ThumbnailFactory::DisplayPixmap(IHostAdapter* host, const Image<unsigned char>& image,
                                        QPoint origin) {
    const int width = image.Bounds().Width();
    const int height = image.Bounds().Height();
    // The colour conversion without an output buffer works in place, so it is given a copy and the
    // caller's image stays unconverted.
    Image<unsigned char> copy(image.layout, image.Bounds());
    copy.CopyFrom(image);
    if (image.layout.hasAlpha || image.layout.mode == PixelLayout::kModeGray) {
        std::vector<unsigned char> bytes(static_cast<size_t>(width) * 4 * height);
        host->ColorCorrectForDisplay(copy, origin, bytes.data());
        // The QImage merely wraps the bytes, so the pixmap has to be made before the vector goes
        // out of scope.
        QImage view(bytes.data(), width, height, width * 4, QImage::Format_ARGB32);
        view.setDevicePixelRatio(sourceRatio);
        return QPixmap::fromImage(view);
    }
    host->ColorCorrectForDisplay(copy, origin, nullptr);
    // The row length is passed explicitly, as QImage would otherwise assume rows padded to four
    // bytes.
    QImage view(copy.Data(), width, height, copy.buffer.rowBytes, QImage::Format_RGB888);
    view.setDevicePixelRatio(sourceRatio);
    return QPixmap::fromImage(view);
}

QPixmap ThumbnailFactory::RequestThumbnail(FactoryClient* client, const QString& entryKey,
                                           QSize size, double ratio) {
    if (size != sourceSize || ratio != sourceRatio) {
        RebuildSource(size, ratio);
    }
    if (HasCurrentImage(Host())) {
        // Leaves at most one waiting request per client: after A, B, C and A again the queue reads
        // A, C, B. The call stays outside the lock below because it takes the same non-recursive
        // mutex itself.
        DropRequestsOf(client);
        {
            QMutexLocker lock(&queueLock);
            queue.push_front(std::make_unique<Request>(
                Request{entryKey, client, size.width(), size.height(), sourceRatio}));
        }
        ArmTimer();
    }
    return placeholder;
}

void ThumbnailFactory::ArmTimer(int delayMs) {
    // A pending shot is kept as it is, so a new request does not cut short a wait for another
    // render.
    if (!timerArmed) {
        timerArmed = true;
        turnTimer.start(delayMs);
    }
}

void ThumbnailFactory::DropRequestsOf(FactoryClient* client) {
    QMutexLocker lock(&queueLock);
    queue.remove_if([client](const std::unique_ptr<Request>& r) { return r->client == client; });
}

int ThumbnailFactory::QueuedRequests() {
    QMutexLocker lock(&queueLock);
    return static_cast<int>(queue.size());
}

void ThumbnailFactory::ResetCache() {
    {
        QMutexLocker lock(&queueLock);
        queue.clear();
    }
    aborted = false;
}

void ThumbnailFactory::processQueue() {
    // Cleared first, so that anything from here on can arm the timer again.
    timerArmed = false;
    bool empty = false;
    {
        QMutexLocker lock(&queueLock);
        empty = queue.empty();
    }
    // When busy, nothing needs arming: the outer processQueue does so once its render returns. An
    // empty queue ends the chain of turns.
    if (empty || busy) {
        return;
    }
    // Another final render (a strip thumbnail, say) runs the nested event loop that brought us
    // here. The process runs one final render at a time and would refuse this one, and the
    // thumbnail would wait for it forever: the queue stays as it is until that render ends.
    if (FinalRenderRunning()) {
        ArmTimer(kOtherRenderPollMs);
        return;
    }
    // Taken off the queue and owned here, so a ResetCache during the render cannot free it. The
    // lock ends before the render, whose nested event loop may call RequestThumbnail and lock
    // again.
    std::unique_ptr<Request> request;
    {
        QMutexLocker lock(&queueLock);
        request = std::move(queue.front());
        queue.pop_front();
    }
    RenderThumbnail(*request);
    ArmTimer();
}

void ThumbnailFactory::RenderThumbnail(const Request& request) {
    if (aborted || busy) {
        return;
    }
    busy = true;
    IHostAdapter* host = Host();
    GeneralFilter* context = GeneralFilter::Instance();
    const QSize size(request.width, request.height);
    // The source holds one size at a time, so a request queued before a size change rebuilds it.
    if (size != sourceSize || request.ratio != sourceRatio) {
        RebuildSource(size, request.ratio);
    }
    // Without an image, or with nothing to render from, the render would divide by a zero
    // width: such a request is dropped.
    const PixelRect filterRect = host != nullptr ? host->FilterBounds() : PixelRect();
    if (!HasCurrentImage(host) || context == nullptr || !filter || !source ||
        source->Bounds().IsEmpty() || filterRect.Width() <= 0) {
        // The flag must fall on this path too, or processQueue would turn away every later
        // request.
        busy = false;
        aborted = false;
        return;
    }

    const PixelLayout layout = host->PixelLayout(nullptr);
    const PixelRect bounds = source->Bounds();
    auto input = std::make_shared<VLImageBuffer>(bounds, 1, source->layout.totalChannels);
    input->CopyOverlap(bounds, source->buffer);
    auto output = std::make_shared<VLImageBuffer>(bounds, 1, source->layout.totalChannels);

    // The preset is read over the current parameters, so a value it does not set stays as in the
    // editor.
    ParameterSet parameters = context->CurrentParameters();
    if (presetReader_) {
        presetReader_(request.entryKey, parameters);
    } else if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
        catalogue->LoadSettingParameters(request.entryKey, parameters);
    }
    output->CopyOverlap(bounds, *input);

    // Scale of the thumbnail against the filtered area: a source 150 wide for an area 3000 wide
    // gives 0.05.
    const double zoom = static_cast<double>(bounds.Width()) / filterRect.Width();
    const int32_t seed = parameters.contains(Key::RndS) ? parameters.value(Key::RndS).toInt() : 0;
    VLResult result = VLResult::kError;
    {
        RenderJob job(nullptr, this, filter, zoom, true, parameters, host->JobFlag(), false, layout,
                      host->DocumentBounds(), filterRect, host->ImageBounds(), seed,
                      kThumbnailPurpose, input, output, nullptr, nullptr, bounds, bounds);
        result = RenderFinalImage(job);
    }
    ++rendersDone_;
    if (result == VLResult::kSuccess && !aborted) {
        const Image<unsigned char> rendered(layout, *output);
        const QPixmap pixmap = DisplayPixmap(host, rendered, QPoint(0, 0));
        // The client may have been destroyed during the nested event loop; its pointer is looked
        // up before it is used.
        if (clients.count(request.client) != 0) {
            request.client->ReceiveThumbnail(pixmap);
        }
    }
    // An abort is used up by the render it stopped, so the next request starts afresh.
    aborted = false;
    busy = false;
}
