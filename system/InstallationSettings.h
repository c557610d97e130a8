#pragma once
// Settings of the installation, shared by every user of the machine: the
// network endpoints the program talks to. They live in the machine root of
// the key store, $EMULSOR_MACHINE_CONFIG (default /etc/xdg/Velmora), in the
// INI file "Emulsor 5.ini", group "Endpoints":
//
//   [Endpoints]
//   UsageReports=https://reports.velmora.example/api/json
//   UsageReportsTest=https://reports-test.velmora.example/api/json
//   NewsFeed=https://www.velmora.example/feeds/emulsor.rss
//
// Lines are "key=value" (UTF-8, surrounding blanks ignored). A missing file
// or key reads as the built-in https default. Reading only; the installer
// writes the file. Qt Core only; any thread.

#include <QString>

// The folder of the machine root.
QString MachineConfigFolder();

// Where usage report files are posted.
QString UsageReportEndpoint();

// Where a development build (version text beginning "0.0.0.0") posts them.
QString UsageReportTestEndpoint();

// The maker's news feed (RSS 2.0); NewsFeedUrl() unless the installation names another.
QString NewsFeedEndpoint();
