/*
 * Looks up machine-wide settings in an INI file and hands them out as strings. Each lookup opens
 * and scans the file afresh, so nothing is cached and an edit to the file shows at the next call.
 * The endpoint getters replace an empty answer with a built-in address, while the credential
 * getters pass the empty string on to the caller.
 */
#include "system/InstallationSettings.h"

#include <QFile>
#include <QUrl>

#include "system/ProductInfo.h"

namespace {

// The value of `key` in `group`; empty when there is none.
QString ReadSetting(QLatin1String group, const QString& key) {
    QFile file(MachineConfigFolder() + QLatin1Char('/') + ProductNameWithVersion() +
               QStringLiteral(".ini"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The name must fill the brackets exactly: "[Endpoints]" is 9 + 2 = 11 characters
            // long, so "[EndpointsOld]" fails on size. A header that doesn't match ends the group.
            inGroup = line.size() == group.size() + 2 && line.endsWith(QLatin1Char(']')) &&
                      QStringView(line).mid(1, group.size()) == group;
            continue;
        }
        // The first '=' splits the line, so a value may itself contain that sign. A line with an
        // empty key (position 0) is skipped, and the first matching line wins.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return {};
}

QString ReadEndpoint(const QString& key) {
    return ReadSetting(QLatin1String("Endpoints"), key);
}

// An entry with nothing after its '=' counts as absent and gives the fallback.
QString Endpoint(const char* key, const char* fallback) {
    const QString value = ReadEndpoint(QLatin1String(key));
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

QString MachineConfigFolder() {
    const QString folder = qEnvironmentVariable("EMULSOR_MACHINE_CONFIG");
    return folder.isEmpty() ? QStringLiteral("/etc/xdg/Velmora") : folder;
}

QString UsageReportEndpoint() {
    return Endpoint("UsageReports", "https://reports.velmora.example/api/json");
}

QString UsageReportTestEndpoint() {
    return Endpoint("UsageReportsTest", "https://reports-test.velmora.example/api/json");
}

QString NewsFeedEndpoint() {
    const QString value = ReadEndpoint(QStringLiteral("NewsFeed"));
    return value.isEmpty() ? NewsFeedUrl() : value;
}

QString PhotoSharingRestEndpoint() {
    return Endpoint("PhotoSharingRest", "https://api.photo-sharing.example");
}

QString PhotoSharingAuthEndpoint() {
    return Endpoint("PhotoSharingAuth", "https://www.photo-sharing.example");
}

QString PhotoSharingUploadEndpoint() {
    return Endpoint("PhotoSharingUpload", "https://up.photo-sharing.example");
}

QString PhotoSharingUploadHost() {
    const QString value = ReadEndpoint(QStringLiteral("PhotoSharingUploadHost"));
    if (!value.isEmpty()) {
        return value;
    }
    const QUrl upload(PhotoSharingUploadEndpoint());
    // The encoded form gives an international host name in ASCII, as a header needs.
    const QString host = upload.host(QUrl::FullyEncoded);
    // port() is -1 when the address names none; with port 8443 the result ends in ":8443".
    return upload.port() < 0 ? host : host + QLatin1Char(':') + QString::number(upload.port());
}

QString PhotoSharingApiKey() {
    return ReadSetting(QLatin1String("PhotoSharing"), QStringLiteral("ApiKey"));
}

QString PhotoSharingApiSecret() {
    return ReadSetting(QLatin1String("PhotoSharing"), QStringLiteral("ApiSecret"));
}

QString PhotoSharingGroupId() {
    return ReadSetting(QLatin1String("PhotoSharing"), QStringLiteral("GroupId"));
}
