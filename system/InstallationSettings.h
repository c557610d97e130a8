#pragma once
// Settings of the installation, shared by every user of the machine: the
// network endpoints the program talks to and the photo-sharing service's
// application credentials. They live in the machine root of the key store,
// $EMULSOR_MACHINE_CONFIG (default /etc/xdg/Velmora), in the INI file
// "Emulsor 5.ini":
//
//   [Endpoints]
//   UsageReports=https://reports.velmora.example/api/json
//   UsageReportsTest=https://reports-test.velmora.example/api/json
//   NewsFeed=https://www.velmora.example/feeds/emulsor.rss
//   PhotoSharingRest=https://api.photo-sharing.example
//   PhotoSharingAuth=https://www.photo-sharing.example
//   PhotoSharingUpload=https://up.photo-sharing.example
//   PhotoSharingUploadHost=up.photo-sharing.example
//
//   [PhotoSharing]
//   ApiKey=<32 hexadecimal digits>
//   ApiSecret=<16 hexadecimal digits>
//   GroupId=<the maker's group>
//
// Lines are "key=value" (UTF-8, surrounding blanks ignored). A missing file
// or endpoint reads as the built-in https default; the photo-sharing
// endpoints are the service's scheme and host (and port), the client adds
// the paths. The key, the secret and the group id are empty unless the
// installation gives them; nothing compiled in stands for them. Reading
// only; the installer writes the file. Qt Core only; any thread.

#include <QString>

// The folder of the machine root.
QString MachineConfigFolder();

// Where usage report files are posted.
QString UsageReportEndpoint();

// Where a development build (version text beginning "0.0.0.0") posts them.
QString UsageReportTestEndpoint();

// The maker's news feed (RSS 2.0); NewsFeedUrl() unless the installation names another.
QString NewsFeedEndpoint();

// The photo-sharing service's REST, authorisation-page and upload addresses.
QString PhotoSharingRestEndpoint();
QString PhotoSharingAuthEndpoint();
QString PhotoSharingUploadEndpoint();

// The "Host" header of an upload; the upload address's host (and port) unless
// the installation names another.
QString PhotoSharingUploadHost();

// The service's application key, shared secret and the maker's group id;
// empty when the installation has none.
QString PhotoSharingApiKey();
QString PhotoSharingApiSecret();
QString PhotoSharingGroupId();
