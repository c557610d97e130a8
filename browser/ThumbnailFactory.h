#pragma once
// ThumbnailFactory: the one thumbnail renderer of the process. It keeps a small copy of the
// current image (the source), answers every request at once with a placeholder (the unfiltered
// source, or a light grey square without an image), queues the request newest first, and
// renders the queue one request per turn of the GUI event loop through the final render. A
// finished pixmap goes to the FactoryClient that asked, if that client still exists.
//
// Threads: GUI thread only; the queue is worked off by zero-delay timers, never by a thread of
// its own. The final render runs a nested event loop: `busy` keeps a second render from
// starting inside it, and the request being rendered is already off the queue. The process runs
// one final render at a time, so while another one runs (a strip thumbnail) the queue waits.
//
// The editor window drives `aborted` (a render must stop) and ResetCache (another image became
// current). Requests met with no current image or an empty source are dropped unrendered.
//
// Lifetime: a function-local static made on first use; it outlives QApplication, so its
// pixmaps and queue are released when the application quits or is destroyed.

#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>
#include <set>

#include "imaging/core/Image.h"
#include "model/Filter.h"
#include "model/ParameterSet.h"
#include "render/ProgressAbortDelegate.h"

class IHostAdapter;

// A consumer of rendered thumbnails; it registers with the factory for its whole life.
class FactoryClient {
public:
    FactoryClient();
    virtual ~FactoryClient();
    FactoryClient(const FactoryClient&) = delete;
    FactoryClient& operator=(const FactoryClient&) = delete;

    virtual void ReceiveThumbnail(const QPixmap& pixmap) = 0;
};

class ThumbnailFactory : public QObject, public ProgressAbortDelegate {
    Q_OBJECT

public:
    static ThumbnailFactory* Instance();

    // Queues a render of the preset at `size` for `client` and answers the placeholder. Sizes
    // are in device pixels; the pixmaps carry `ratio` device pixels per logical pixel, so a
    // client on a screen of two device pixels per pixel asks for twice the size at ratio 2 and
    // shows every rendered pixel on a pixel of its own.
    QPixmap RequestThumbnail(FactoryClient* client, const QString& entryKey, QSize size,
                             double ratio = 1.0);
    // The placeholder, to reset an item to the unfiltered picture.
    QPixmap CurrentPixmap() const { return placeholder; }
    // Remakes the source and the placeholder at `size` (device pixels) for `ratio`.
    void RebuildSource(QSize size, double ratio = 1.0);
    // Empties the queue and clears `aborted`.
    void ResetCache();

    bool IsAborted() override { return aborted; }
    void SetProgress(double /*fraction*/, QString /*text*/) override {}
    void SetImageIndex(int /*current*/, int /*total*/) override {}

    // Pending requests (tests and benchmarks).
    int QueuedRequests();
    // Reads a preset over a parameter set; the installed catalogue's reader when not replaced
    // (tests replace it; an empty function restores the catalogue's).
    using PresetReader = std::function<void(const QString& entryKey, ParameterSet& parameters)>;
    void SetPresetReader(PresetReader reader) { presetReader_ = std::move(reader); }
    // How many renders ran (benchmarks).
    int RendersDone() const { return rendersDone_; }

    bool aborted = false;
    bool busy = false;

public slots:
    void processQueue();

private:
    struct Request {
        QString entryKey;
        FactoryClient* client = nullptr;
        int width = 0;
        int height = 0;
        double ratio = 1.0;
    };

    friend class FactoryClient;

    ThumbnailFactory();
    ~ThumbnailFactory() override;

    void DropRequestsOf(FactoryClient* client);
    void RenderThumbnail(const Request& request);
    // Schedules processQueue after the delay (0: the next turn of the event loop).
    void ArmTimer(int delayMs = 0);
    // The display-converted picture of `image` with `origin` as its place on the screen.
    QPixmap DisplayPixmap(IHostAdapter* host, const Image<unsigned char>& image, QPoint origin);
    // Frees the pixmaps and the queue while the application still exists.
    void Release();

    bool timerArmed = false;
    // A zero-interval timer fires once per turn of the event loop, after the events already
    // waiting (a posted call could run twice in one turn).
    QTimer turnTimer;
    std::list<std::unique_ptr<Request>> queue;
    QMutex queueLock;
    QSize sourceSize{-1, -1};
    double sourceRatio = 1.0;  // device pixels per logical pixel of the pixmaps
    std::shared_ptr<Image<unsigned char>> source;
    QPixmap placeholder;
    std::set<FactoryClient*> clients;
    std::shared_ptr<Filter> filter;
    QPoint screenOrigin;

    PresetReader presetReader_;
    int rendersDone_ = 0;
};
