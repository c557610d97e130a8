/*
 * Sends signed calls and photo uploads to a photo sharing service over HTTP and picks the
 * requested elements out of its XML replies. The public object hands its calls to a private part
 * that holds the key, the token and the network manager. Each call signs its parameters, starts
 * the transfer, records the reply in pendingRequests and returns a request id without waiting.
 * When the manager reports the reply finished, its record is taken out, the body is parsed into
 * currentElements and currentError, and the owner emits requestFinished with the same id. A token
 * must be set before the calls that are to carry it.
 */
#include "sharing/QtFlickr.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <cmath>

#include "sharing/QtFlickrPrivate.h"
#include "system/InstallationSettings.h"

namespace {

// Every reply is bounded: the service answers with small XML documents, so a larger body or a
// connection that goes quiet ends the request with a network error instead of holding it.
constexpr qint64 kReplyLimitBytes = 8 * 1024 * 1024;
// Counts the time without any bytes moving, not the whole transfer: a slow upload that keeps
// progressing may run longer than these 60 seconds.
constexpr int kTransferTimeoutMs = 60000;
// Name of the dynamic property by which BoundReply tells replyFinished that the abort came from
// the size limit and not from the network.
constexpr char kTooLarge[] = "emulsorReplyTooLarge";

// The service paths appended later begin with a slash, so "host//" has to become "host" to avoid a
// doubled one.
QString WithoutTrailingSlash(QString address) {
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address;
}

// 15 characters, each a digit from 1 to 9 or a letter from b to x.
QByteArray NewBoundary() {
    QRandomGenerator* random = QRandomGenerator::global();
    QByteArray boundary;
    for (int i = 0; i < 15; ++i) {
        if (random->generate() % 2 == 1) {
            boundary.append(static_cast<char>('1' + random->generate() % 9));
        } else {
            boundary.append(static_cast<char>('b' + random->generate() % 23));
        }
    }
    return boundary;
}

// Each part opens with its own boundary line and ends with a line break, so the next boundary
// starts on a fresh line, as multipart bodies require.
void AppendTextPart(QByteArray& body, const QByteArray& boundary, const QString& name,
                    const QString& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() +
            "\"\r\n\r\n" + value.toUtf8() + "\r\n";
}

// The photo part names the file by its own name alone: the folders it was rendered in are
// nobody else's business. Quotes and line breaks, which would end the header, are escaped.
QByteArray PartFileName(const QString& path) {
    QByteArray name = QFileInfo(path).fileName().toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

}  // namespace

QtFlickr::QtFlickr(const QString& apiKey, const QString& apiSecret, QObject* parent)
    : QObject(parent), d(std::make_unique<QtFlickrPrivate>(this, apiKey, apiSecret)) {}

// The private part goes while this object is still whole: it takes the network manager and every
// reply still in flight with it, and no requestFinished follows for them.
QtFlickr::~QtFlickr() = default;

// Takes effect for requests built from now on; those already sent keep the token they were signed
// with. An empty token is left out of both the parameters and the signature.
void QtFlickr::SetToken(const QString& token) {
    d->token = token;
}

// The signature covers the raw values in key order (api_key, frob, perms), while the address
// carries them percent-encoded and in another order. Only the names and values have to agree
// between the two.
QUrl QtFlickr::GetLoginUrl(const QString& frob, const QString& perms) const {
    const QMap<QString, QString> params{
        {QStringLiteral("api_key"), d->apiKey},
        {QStringLiteral("frob"), frob},
        {QStringLiteral("perms"), perms},
    };
    const QByteArray address =
        d->authEndpoint.toUtf8() + "/services/auth/?api_key=" + QUrl::toPercentEncoding(d->apiKey) +
        "&perms=" + QUrl::toPercentEncoding(perms) + "&frob=" + QUrl::toPercentEncoding(frob) +
        "&api_sig=" + d->Signature(params).toLatin1();
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

// Differs from Post only in where the signed query travels: here in the address, there in the
// request body.
int QtFlickr::Get(const QtfCall& call, const QtfElementRequests& requests, void* userData) {
    return d->Send(call, requests, userData, false);
}

int QtFlickr::Post(const QtfCall& call, const QtfElementRequests& requests, void* userData) {
    return d->Send(call, requests, userData, true);
}

int QtFlickr::Upload(const QtfUploadItem& item, const QtfElementRequests& requests,
                     void* userData) {
    return d->Upload(item, requests, userData);
}

QtFlickrPrivate::QtFlickrPrivate(QtFlickr* owner_, const QString& apiKey_,
                                 const QString& apiSecret_)
    : apiKey(apiKey_),
      apiSecret(apiSecret_),
      restEndpoint(WithoutTrailingSlash(PhotoSharingRestEndpoint())),
      authEndpoint(WithoutTrailingSlash(PhotoSharingAuthEndpoint())),
      uploadEndpoint(WithoutTrailingSlash(PhotoSharingUploadEndpoint())),
      uploadHost(PhotoSharingUploadHost()),
      networkManager(new QNetworkAccessManager(this)),
      owner(owner_) {
    // One connection serves every request; replyFinished tells them apart by the reply pointer.
    connect(networkManager, &QNetworkAccessManager::finished, this,
            &QtFlickrPrivate::replyFinished);
}

QtFlickrPrivate::~QtFlickrPrivate() {
    // Replies still in flight are aborted with the manager; nothing reaches the owner then.
    disconnect(networkManager, nullptr, this, nullptr);
    // The progress connections belong to the replies, not the manager, so they must be cut one by
    // one before the abort can fire them.
    for (auto it = pendingRequests.cbegin(); it != pendingRequests.cend(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
    }
    pendingRequests.clear();
    // Deleted here rather than left to the QObject parent, which would do it only after this
    // object's members are gone.
    delete networkManager;
}

// Hashes the secret followed by each key and value with no separators. QMap iterates in ascending
// key order, which makes the text reproducible: secret "s" with b=2 and a=1 gives "sa1b2". Values
// must be passed unencoded, and api_sig itself must not be among them.
QString QtFlickrPrivate::Signature(const QMap<QString, QString>& params) const {
    QString text = apiSecret;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        text += it.key();
        text += it.value();
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The inserts replace any argument of the caller with the same key. The signature is taken once
// the map is complete, and the "&" left by the loop joins api_sig to the rest.
QByteArray QtFlickrPrivate::SignedQuery(const QtfCall& call) const {
    QMap<QString, QString> params = call.args;
    params.insert(QStringLiteral("method"), call.method);
    params.insert(QStringLiteral("api_key"), apiKey);
    if (!token.isEmpty()) {
        params.insert(QStringLiteral("auth_token"), token);
    }
    QByteArray query;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        query +=
            QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value()) + '&';
    }
    query += "api_sig=" + Signature(params).toLatin1();
    return query;
}

int QtFlickrPrivate::Send(const QtfCall& call, const QtfElementRequests& requests, void* userData,
                          bool post) {
    const QByteArray query = SignedQuery(call);
    const int requestId = ++lastRequestId;
    const QByteArray rest = restEndpoint.toUtf8() + "/services/rest/";
    QNetworkReply* reply = nullptr;
    if (post) {
        QNetworkRequest request(QUrl::fromEncoded(rest, QUrl::StrictMode));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        request.setTransferTimeout(kTransferTimeoutMs);
        reply = networkManager->post(request, query);
    } else {
        QNetworkRequest request(QUrl::fromEncoded(rest + '?' + query, QUrl::StrictMode));
        request.setTransferTimeout(kTransferTimeoutMs);
        reply = networkManager->get(request);
    }
    BoundReply(reply);
    // replyFinished finds the caller's data and id only through this entry, so every started reply
    // needs one.
    pendingRequests.insert(reply, QtfPendingRequest{userData, requests, requestId});
    return requestId;
}

// Unlike SignedQuery, no method is added: the path selects the action. A photo id makes it a
// replacement and is signed with the other parameters; the photo's bytes are not part of the
// signature.
int QtFlickrPrivate::Upload(const QtfUploadItem& item, const QtfElementRequests& requests,
                            void* userData) {
    const QByteArray boundary = NewBoundary();
    QMap<QString, QString> params = item.args;
    params.insert(QStringLiteral("api_key"), apiKey);
    if (!token.isEmpty()) {
        params.insert(QStringLiteral("auth_token"), token);
    }
    if (!item.photoId.isEmpty()) {
        params.insert(QStringLiteral("photo_id"), item.photoId);
    }

    QByteArray body;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        AppendTextPart(body, boundary, it.key(), it.value());
    }
    AppendTextPart(body, boundary, QStringLiteral("api_sig"), Signature(params));
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"" +
            PartFileName(item.file) + "\"\r\nContent-Type: image/jpeg\r\n\r\n";
    QFile file(item.file);
    if (file.open(QIODevice::ReadOnly)) {
        body += file.readAll();
    }
    // The line break ends the photo data, and the two dashes after the boundary mark the last
    // part.
    body += "\r\n--" + boundary + "--\r\n\r\n";

    const QByteArray address =
        uploadEndpoint.toUtf8() +
        (item.photoId.isEmpty() ? "/services/upload/" : "/services/replace/");
    QNetworkRequest request(QUrl::fromEncoded(address, QUrl::StrictMode));
    // Must name the same boundary that was written into the body, or the parts can't be separated.
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("Host", uploadHost.toUtf8());
    request.setTransferTimeout(kTransferTimeoutMs);
    const int requestId = ++lastRequestId;
    QNetworkReply* reply = networkManager->post(request, body);
    BoundReply(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &QtFlickrPrivate::uploadProgress);
    pendingRequests.insert(reply, QtfPendingRequest{userData, requests, requestId});
    return requestId;
}

// Checks both the bytes received and the announced total, so an oversized reply can be stopped
// before it arrives. An unknown total is -1 and never trips the limit. Exactly 8388608 bytes pass;
// one more aborts.
void QtFlickrPrivate::BoundReply(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if ((received > kReplyLimitBytes || total > kReplyLimitBytes) &&
            !reply->property(kTooLarge).toBool()) {
            // Set before the abort, because abort() emits finished and replyFinished must already
            // see the mark.
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
}

void QtFlickrPrivate::replyFinished(QNetworkReply* reply) {
    const bool tooLarge = reply->property(kTooLarge).toBool();
    const QByteArray body = tooLarge ? QByteArray() : reply->readAll();
    currentElements = QtfResponse{};
    currentError = QtfError{};
    // Taking the entry out before the signal below means a slot that starts new requests finds
    // this one already closed.
    const QtfPendingRequest pending = pendingRequests.take(reply);
    if (tooLarge) {
        currentError.code = 1001;
        currentError.message = tr("The reply of the service is larger than %1 MB.")
                                   .arg(kReplyLimitBytes / (1024 * 1024));
    } else if (reply->error() != QNetworkReply::NoError) {
        currentError.code = 1001;
        currentError.message = reply->errorString();
    } else {
        ParseBody(body, pending.requests);
    }
    // The reply is still emitting its signal here, so it may only be deleted later, from the event
    // loop.
    reply->deleteLater();
    emit owner->requestFinished(pending.requestId, currentElements, currentError, pending.userData);
}

// Requests map an element name to a comma-separated list of attributes. Matching elements are
// collected at any depth below an "rsp" root whose stat is "ok". Elements read before a syntax
// error stay in currentElements, next to the error.
void QtFlickrPrivate::ParseBody(const QByteArray& body, const QtfElementRequests& requests) {
    xml.clear();
    xml.addData(body);
    bool rspSeen = false;
    bool rspOk = false;
    bool tokenInHand = false;  // the last token read still waits to be scanned
    while (!xml.atEnd() && !xml.hasError()) {
        // For <photos><photo/></photos> with both names requested, looking for the text of
        // "photos" already reads the start of "photo". Reading on here would lose that element.
        if (!tokenInHand) {
            xml.readNext();
        }
        tokenInHand = false;
        if (!xml.isStartElement()) {
            continue;
        }
        if (!rspSeen) {
            if (xml.name() != QLatin1String("rsp")) {
                // Raising the error on the reader lets a wrong root leave through the same exit as
                // malformed XML, with code 1002.
                xml.raiseError(tr("The file is not an RSP file."));
                break;
            }
            rspSeen = true;
            rspOk = xml.attributes().value(QLatin1String("stat")) == QLatin1String("ok");
            if (!rspOk) {
                // A refusal: only the "err" child counts.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("err")) {
                        bool isNumber = false;
                        const int code =
                            xml.attributes().value(QLatin1String("code")).toInt(&isNumber);
                        currentError.code = isNumber ? code : 0;
                        currentError.message =
                            xml.attributes().value(QLatin1String("msg")).toString();
                    }
                    // Moves past the end of this child; otherwise the next readNextStartElement
                    // would meet that end tag, return false and stop the loop before any sibling.
                    xml.skipCurrentElement();
                }
            }
            continue;
        }
        if (!rspOk) {
            continue;
        }
        const QString name = xml.name().toString();
        const auto requested = requests.constFind(name);
        if (requested == requests.cend()) {
            continue;
        }
        QtfElement element;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Names are not trimmed, so "id, title" would look for " title". An attribute the element
        // lacks is stored as an empty string.
        for (const QString& attribute : requested.value().split(QLatin1Char(','))) {
            element.attrs.insert(attribute, attributes.value(attribute).toString());
        }
        xml.readNext();
        if (xml.isCharacters()) {
            // Whitespace before a first child counts as characters too and becomes the value.
            element.value = xml.text().toString();
        } else {
            // A child element (or any other token) is scanned like the rest.
            tokenInHand = true;
        }
        currentElements.elements.insert(name, element);
    }
    // Checked last, so a syntax error replaces a code the service itself reported.
    if (xml.hasError()) {
        currentError.code = 1002;
        currentError.message = xml.errorString();
    }
}

// The byte counts cover the whole multipart body, not just the photo. Results are rounded to the
// nearest percent: 3 of 8 bytes is 37.5 and reported as 38.
void QtFlickrPrivate::uploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    // No total (or nothing to send) is "unknown"; the caller keeps its bar where it is.
    const int percent = bytesTotal <= 0
                            ? -1
                            : static_cast<int>(std::lround(static_cast<double>(bytesSent) * 100.0 /
                                                           static_cast<double>(bytesTotal)));
    emit owner->uploadProgress(percent);
}
