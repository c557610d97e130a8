#include "system/InstallationSettings.h"

#include <QFile>

#include "system/ProductInfo.h"

namespace {

// The value of `key` in the [Endpoints] group; empty when there is none.
QString ReadEndpoint(const QString& key) {
    QFile file(MachineConfigFolder() + QLatin1Char('/') + ProductNameWithVersion() +
               QStringLiteral(".ini"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Endpoints]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return {};
}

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
