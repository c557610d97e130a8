/*
 * Describes the machine as key and value pairs and hands them to the usage reporter as a report of
 * their own. SendMachineSpecs leads: it asks MachineSpecsDue about the stored time and version,
 * then passes each pair from MachineSpecValues to the reporter. The helpers parse small system
 * files and signal a missing value with an empty string or a fixed word; MachineSpecValues leaves
 * out the empty ones.
 */
#include "services/MachineSpecs.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>
#include <optional>

#include "imaging/ThreadCount.h"
#include "services/Analytics.h"
#include "system/Preferences.h"
#include "system/SystemServices.h"

namespace {

// Raising this makes a description due at once wherever a lower version is stored, even within the
// six months.
constexpr int kSpecVersion = 1;

QByteArray ReadSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // At most 1 MiB (1048576 bytes) is read and the rest is cut off. A file that cannot be opened
    // looks the same to callers as an empty one.
    return file.read(1 << 20);
}

QString ProcessorName() {
    const QByteArray cpuinfo = ReadSmallFile(QStringLiteral("/proc/cpuinfo"));
    for (const QByteArray& line : cpuinfo.split('\n')) {
        // Linux may repeat this line for each logical processor; the first one with a colon is the
        // answer.
        if (line.startsWith("model name")) {
            const qsizetype colon = line.indexOf(':');
            if (colon >= 0) {
                return QString::fromUtf8(line.mid(colon + 1)).trimmed();
            }
        }
    }
    return {};
}

// Display controllers (PCI class 0x03xxxx) as "vendor:device" ids, run
// together as the description always had them.
QString GraphicsAdapters() {
    QString captions;
    const QDir devices(QStringLiteral("/sys/bus/pci/devices"));
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = devices.filePath(name) + QLatin1Char('/');
        // The file holds text such as "0x030000", so the first four characters select the class
        // whatever the subclass.
        if (!ReadSmallFile(folder + QStringLiteral("class")).startsWith("0x03")) {
            continue;
        }
        const QString vendor =
            QString::fromLatin1(ReadSmallFile(folder + QStringLiteral("vendor"))).trimmed();
        const QString device =
            QString::fromLatin1(ReadSmallFile(folder + QStringLiteral("device"))).trimmed();
        // mid(2) drops the "0x": vendor "0x1234" and device "0x5678" give "PCI 1234:5678". A
        // second adapter follows without a separator, in the order of the sorted folder names.
        captions += QStringLiteral("PCI %1:%2").arg(vendor.mid(2), device.mid(2));
    }
    return captions.isEmpty() ? QStringLiteral("UnableToCapture") : captions;
}

QString DistributionName() {
    const QByteArray osRelease = ReadSmallFile(QStringLiteral("/etc/os-release"));
    for (const QByteArray& line : osRelease.split('\n')) {
        if (line.startsWith("PRETTY_NAME=")) {
            QString value = QString::fromUtf8(line.mid(12)).trimmed();
            // One surrounding pair of double quotes is removed. The size test keeps a lone quote
            // from counting as both the opening and the closing one.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                value.endsWith(QLatin1Char('"'))) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return QStringLiteral("Unknown");
}

bool OpenClAvailable() {
    // Tells only that the loader library can be opened, not that a device or driver stands behind
    // it. The handle is closed again because just the answer is needed.
    void* library = dlopen("libOpenCL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    dlclose(library);
    return true;
}

}  // namespace

QString RamGigabytes(const QByteArray& meminfo) {
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemTotal:")) {
            continue;
        }
        bool ok = false;
        // "MemTotal:   16384000 kB" becomes "16384000 kB" after the nine-character label is cut
        // and the spaces are collapsed; field 0 is the number. A line without a number ends the
        // search with an empty result.
        const QList<QByteArray> fields = line.mid(9).simplified().split(' ');
        const qulonglong kilobytes = fields.value(0).toULongLong(&ok);
        if (!ok) {
            return {};
        }
        // Single precision, as the figure has always been computed.
        const float gigabytes = static_cast<float>(kilobytes) * 1024.0f / 1073741824.0f;
        // 16384000 kB is 15.625 GB, plus one is 16.625, reported as "16". An exact 16777216 kB (16
        // GB) is reported as "17", since the one is added to whole figures too.
        return QString::number(static_cast<qulonglong>(std::floor(gigabytes + 1.0f)));
    }
    return {};
}

MachineValues MachineSpecValues() {
    MachineValues values;
    values.append({QStringLiteral("OS"), QStringLiteral("Linux")});
    const QString ram = RamGigabytes(ReadSmallFile(QStringLiteral("/proc/meminfo")));
    if (!ram.isEmpty()) {
        values.append({QStringLiteral("RAM"), ram});
    }
    const QString cpu = ProcessorName();
    if (!cpu.isEmpty()) {
        values.append({QStringLiteral("CPU"), cpu});
    }
    values.append({QStringLiteral("GPU"), GraphicsAdapters()});
    values.append({QStringLiteral("Windows Version"), DistributionName()});
    values.append({QStringLiteral("OpenCL Available"),
                   OpenClAvailable() ? QStringLiteral("YES") : QStringLiteral("NO")});
    values.append({QStringLiteral("Architecture"), QStringLiteral("64")});
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        // Qt gives the geometry in device-independent pixels: a 3840x2160 screen at a scale factor
        // of 2 is listed as 1920x1080.
        const QRect geometry = screens.at(i)->geometry();
        values.append({QStringLiteral("Screen_%1").arg(i),
                       QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height())});
    }
    values.append({QStringLiteral("NumberOfCores"), QString::number(IdealThreadCount())});
    values.append({QStringLiteral("NumberOfScreens"), QString::number(screens.size())});
    values.append({QStringLiteral("Locale"), SystemUiLanguage()});
    values.append({QStringLiteral("SpecVersion"), QString::number(kSpecVersion)});
    return values;
}

bool MachineSpecsDue(const std::optional<QDateTime>& lastSent, int version, const QDateTime& now) {
    if (!lastSent.has_value()) {
        return true;
    }
    // addMonths keeps to the calendar and shortens the day where needed: sent on 31 August, the
    // next is due after the same time on the last day of February. At exactly six months it is not
    // yet due.
    return lastSent->addMonths(6) < now || version < kSpecVersion;
}

void SendMachineSpecs(QWidget* /*window*/) {
    Preferences preferences;
    const QDateTime now = QDateTime::currentDateTime();
    if (!MachineSpecsDue(preferences.LastTimeMachineSpecsSent(), preferences.MachineSpecVersion(),
                         now)) {
        return;
    }
    Analytics* analytics = Analytics::Instance();
    // Empties the events collected so far into their own file, so that the write at the end holds
    // nothing but "PCSpecs".
    analytics->WriteSessionReport();
    // Time and version are stored before the values are gathered and whether or not a file
    // results, so the next attempt waits until a description is due again.
    preferences.SetLastTimeMachineSpecsSent(now);
    preferences.SetMachineSpecVersion(kSpecVersion);
    for (const auto& [key, value] : MachineSpecValues()) {
        analytics->AddEventValue(QStringLiteral("PCSpecs"), key, value);
    }
    analytics->WriteSessionReport();
}
