#pragma once
// Product identity: the maker's and the product's names as the rest of the
// program shows them and builds folder names, window titles and setting-file
// headers from. All functions are safe to call before any application object
// exists (translations then fall back to the English texts).

#include <QString>

// The maker's name, "Velmora": organisation of the settings store, part of
// the data folder paths.
QString CompanyName();

// The translated short product name ("Emulsor" in the application's context).
QString ProductName();

// The product name, a blank and the major version: "Emulsor 5".
QString ProductNameWithVersion();

// The program's product version text with build number and revision
// ("5.0.0.703 24363"), compiled in from the build;
// "?.?.?" when the build gave none. The about box shows it and the usage
// reports send it.
QString ProductVersionText();

// The maker's web domain (the application's organisation domain).
QString WebDomain();

// The maker's news feed (RSS 2.0).
QString NewsFeedUrl();

// The maker's blog page of the product.
QString BlogUrl();

// The online documentation (translatable, so a translation may point to its
// own language's pages).
QString DocumentationUrl();

// The about box's legal notice; every %1 is the company's name, every %2 the
// product name.
QString CopyrightText();
