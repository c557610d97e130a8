/*
 * Fetches a news feed with one request, gathers its bytes in an XML reader as they arrive and
 * parses them in one pass at the end. The constructor starts the request and its timer; the
 * network slots and DropDownload then share `reply`, whose null value means the transfer is over
 * and makes later notifications return at once. The reader is released at that point, while the
 * parsed items stay for counting against `lastViewTime`, which OpenMessages moves forward.
 */
#include "services/RSSFeed.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include "system/InstallationSettings.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"

RSSFeed::RSSFeed() : RSSFeed(TransferLimits()) {}

RSSFeed::RSSFeed(TransferLimits limits)
    : network(std::make_shared<QNetworkAccessManager>()),
      reader(std::make_shared<QXmlStreamReader>()),
      limits(limits) {
    Preferences preferences;
    lastViewTime = preferences.LastMessageViewTime();
    // With no stored time, a first run counts items of the last month as new.
    if (!lastViewTime.isValid()) {
        preferences.SetLastMessageViewTime(QDateTime::currentDateTime().addMonths(-1));
        lastViewTime = preferences.LastMessageViewTime();
    }
    allowNetwork = preferences.AllowNetworkConnection();
    if (allowNetwork) {
        reader->clear();
        reply = network->get(QNetworkRequest(QUrl(NewsFeedEndpoint())));
        reply->setReadBufferSize(kReadBufferBytes);
        connect(reply, &QNetworkReply::finished, this, &RSSFeed::NetworkFinished);
        connect(reply, &QNetworkReply::readyRead, this, &RSSFeed::NetworkRead);
        deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, &RSSFeed::DropDownload);
        deadline->start(limits.maxMilliseconds);
    }
}

// The manager goes first and takes a request still running with it.
RSSFeed::~RSSFeed() {
    // Cut first, so that ending a running request cannot call back into an object being destroyed.
    if (reply != nullptr) {
        disconnect(reply, nullptr, this, nullptr);
    }
    network.reset();
    reader.reset();
}

void RSSFeed::NetworkRead() {
    if (reply == nullptr || !reader) {
        return;
    }
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    // The chunk that crosses the limit never reaches the reader. With the default, a total of
    // 4194304 bytes still passes and one more drops the download.
    if (received > limits.maxBytes) {
        DropDownload();
        return;
    }
    reader->addData(chunk);
}

void RSSFeed::NetworkFinished() {
    if (reply == nullptr) {
        return;
    }
    if (reply->error() == QNetworkReply::NoError) {
        // Bytes may still be buffered when the reply finishes. This call can itself drop the
        // download, hence the second null check.
        NetworkRead();
        if (reply == nullptr) {
            return;  // the rest went over the size limit
        }
        Parse();
        // Set before the signal, because CountNewItems answers 0 until then.
        ready = true;
        emit ReadyForInteraction();
    }
    if (deadline != nullptr) {
        deadline->stop();
    }
    // Deferred, since this slot runs inside the reply's own signal.
    reply->deleteLater();
    reply = nullptr;
    reader.reset();
}

void RSSFeed::DropDownload() {
    if (deadline != nullptr) {
        deadline->stop();
    }
    if (reply != nullptr) {
        QNetworkReply* dropped = reply;
        // Cleared and disconnected before abort(), which emits finished and would otherwise enter
        // NetworkFinished for a dropped reply.
        reply = nullptr;
        disconnect(dropped, nullptr, this, nullptr);
        dropped->abort();
        dropped->deleteLater();
    }
    reader.reset();
}

QDateTime RSSFeed::ParsePublicationDate(const QString& text) {
    QDateTime date =
        QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, d MMM yyyy hh:mm:ss +0000"));
    if (date.isValid()) {
        // Relabels the clock time without shifting it: "Tue, 5 Mar 2024 09:30:00 +0000" becomes
        // 09:30 UTC in any local zone.
        date.setTimeZone(QTimeZone::utc());
    }
    return date;
}

void RSSFeed::Parse() {
    enum class Context { Channel, Item };
    Context context = Context::Channel;
    QString element;
    FeedItem item;
    while (!reader->atEnd() && !reader->hasError()) {
        switch (reader->readNext()) {
            case QXmlStreamReader::StartElement:
                element = reader->name().toString();
                if (element == QLatin1String("channel")) {
                    context = Context::Channel;
                } else if (element == QLatin1String("item")) {
                    context = Context::Item;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (reader->name() == QLatin1String("item")) {
                    // Stored at the end tag, then emptied so that a field missing from the next
                    // item does not inherit this one's.
                    items.append(item);
                    item = FeedItem();
                }
                break;
            case QXmlStreamReader::Characters: {
                // `element` still names the last opened tag after it closes, so the blanks between
                // tags would overwrite its value.
                if (reader->isWhitespace()) {
                    break;
                }
                const QString text = reader->text().toString();
                const bool inItem = context == Context::Item;
                if (element == QLatin1String("title")) {
                    (inItem ? item.title : channelTitle) = text;
                } else if (element == QLatin1String("link")) {
                    (inItem ? item.link : channelLink) = text;
                } else if (element == QLatin1String("pubDate")) {
                    item.published = ParsePublicationDate(text);
                } else if (element == QLatin1String("description") && !inItem) {
                    channelDescription = text;
                }
                break;
            }
            default:
                break;
        }
    }
}

int RSSFeed::CountNewItems() const {
    // The first item decides alone. With a view on 10 March, items of 12, 11 and 9 March count 2,
    // but 9 then 12 March count 0.
    if (!ready || items.isEmpty() || !items.first().published.isValid() ||
        items.first().published <= lastViewTime) {
        return 0;
    }
    int count = 0;
    for (const FeedItem& item : items) {
        if (item.published.isValid() && item.published > lastViewTime) {
            ++count;
        }
    }
    return count;
}

QString RSSFeed::NewMessagesText() const {
    const int count = CountNewItems();
    if (count == 0) {
        return tr("Click here to see new messages from %1").arg(CompanyName());
    }
    // Zero has returned above, so below two means exactly one.
    return tr("%1 new %2 available. Click to view.")
        .arg(count)
        .arg(count < 2 ? tr("message") : tr("messages"));
}

bool RSSFeed::OpenMessages(const QString& address) {
    // The channel link comes from the feed: only web addresses go to the browser.
    const QUrl url(address.isEmpty() ? channelLink : address);
    const QString scheme = url.scheme().toLower();
    // A text without a scheme is refused too.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        return false;
    }
    // Moved only once the browser call succeeded, so a failed attempt leaves the items counted as
    // new.
    lastViewTime = QDateTime::currentDateTime().toUTC();
    Preferences preferences;
    preferences.SetLastMessageViewTime(lastViewTime);
    preferences.SetAllowNetworkConnection(allowNetwork);
    return true;
}
