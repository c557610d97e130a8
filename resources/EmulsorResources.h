#pragma once
// The program's compiled-in resources (resources.qrc): icons under
// ":/icons/", cursors under ":/cursors/", the style sheet ":styles/gray.txt"
// and the consent pages. Every drawn image has a "@2x" variant beside it
// (named after the path the code asks for, with or without a suffix), which
// QIcon and the style sheet pick on their own on screens with more than one
// device pixel per pixel; plain pixmaps come through ResourcePixmap.
//
// The collection lives in a static library, so a program registers it before
// its first look-up; registering again does nothing.

#include <QPixmap>
#include <QString>

void InitEmulsorResources();

// The image at `path`, from its "@2x" variant when the application's screens
// have more than one device pixel per pixel and the variant exists (then with
// a device pixel ratio of 2, so it keeps its size on screen).
QPixmap ResourcePixmap(const QString& path);
