#pragma once
// The machine description of the usage reports ("PCSpecs") and the check
// that adds it at most every six months. Values come from /proc, /sys,
// /etc/os-release and the screens of the running application; a value the
// machine does not give is left out ("RAM", "CPU") or reported as
// "UnableToCapture" ("GPU"). GUI thread only (screens).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QWidget;

using MachineValues = QList<QPair<QString, QString>>;

// The description, keys in report order: OS, RAM, CPU, GPU, Windows Version
// (the distribution's name), OpenCL Available, Architecture, Screen_<i>,
// NumberOfCores, NumberOfScreens, Locale, SpecVersion.
MachineValues MachineSpecValues();

// Whole gigabytes of a "MemTotal: <kB> kB" line of /proc/meminfo text, the way
// the total physical memory is rounded ((bytes / 2^30) + 1, rounded down);
// empty when the text has no such line.
QString RamGigabytes(const QByteArray& meminfo);

// Whether a description is due: none written yet, the last one more than
// six calendar months before `now`, or an older version of it.
bool MachineSpecsDue(const std::optional<QDateTime>& lastSent, int version, const QDateTime& now);

// The editor window's machine-description slot: when due, closes the report
// collected so far, records the time and version, and writes the
// description as a report of its own.
void SendMachineSpecs(QWidget* window);
