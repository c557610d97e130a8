#pragma once
// RSSFeed: the maker's news feed behind the editor window's news button. It downloads the feed
// (RSS 2.0, from the installation's NewsFeedEndpoint) once at construction unless the user has
// turned network connections off, parses it when the download has finished, and signals
// ReadyForInteraction. The count of new items is measured against the time the user last opened
// the news page, kept in "RSSFeed"/"Last Message View Time".
//
// A network or HTTP error leaves the feed not ready and shows nothing; an XML error keeps the
// items read before it. Only http and https addresses are opened in the browser.
//
// The download is bounded: a feed larger than TransferLimits::maxBytes, or one that has not
// arrived whole within TransferLimits::maxMilliseconds, is dropped like a failed download. The
// reply buffers at most kReadBufferBytes between two readyRead notifications, so a busy GUI
// thread does not let an endless answer pile up, and the parse works on the bounded text only.
//
// GUI thread only: the reply's notifications arrive on it.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QXmlStreamReader;

struct FeedItem {
    QString title;
    QString link;
    QDateTime published;  // null when the item had no readable date
};

class RSSFeed : public QObject {
    Q_OBJECT

public:
    struct TransferLimits {
        qint64 maxBytes = 4 * 1024 * 1024;
        int maxMilliseconds = 30000;  // the whole transfer, not the time between two chunks
    };
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // Reads the two preferences (writing a view time one month back when none is stored) and,
    // when allowed, sends the one request.
    RSSFeed();
    explicit RSSFeed(TransferLimits limits);
    ~RSSFeed() override;

    // The items published after the last view; 0 before the feed is ready and whenever the
    // first item is not newer.
    int CountNewItems() const;
    // The news button's tool tip.
    QString NewMessagesText() const;
    // Opens the address (the channel link when empty) in the browser; on success records now
    // as the last view and answers true. An address that is not http or https is refused.
    bool OpenMessages(const QString& address);

    bool IsReady() const { return ready; }
    // The request is still running.
    bool IsLoading() const { return reply != nullptr; }
    const QList<FeedItem>& Items() const { return items; }
    QString ChannelTitle() const { return channelTitle; }
    QString ChannelLink() const { return channelLink; }
    QString ChannelDescription() const { return channelDescription; }
    QDateTime LastViewTime() const { return lastViewTime; }

    // The pubDate form: "ddd, d MMM yyyy hh:mm:ss +0000", English names, read as UTC; null for
    // any other form.
    static QDateTime ParsePublicationDate(const QString& text);

signals:
    void ReadyForInteraction();

public slots:
    void NetworkRead();
    void NetworkFinished();

private:
    void Parse();
    // Gives the running request up: nothing of it is kept and nothing is signalled.
    void DropDownload();

    std::shared_ptr<QNetworkAccessManager> network;
    QNetworkReply* reply = nullptr;
    std::shared_ptr<QXmlStreamReader> reader;
    TransferLimits limits;
    qint64 received = 0;
    QTimer* deadline = nullptr;
    bool ready = false;
    bool allowNetwork = true;
    QList<FeedItem> items;
    QString channelTitle;
    QString channelLink;
    QString channelDescription;
    QDateTime lastViewTime;
};
