#pragma once
// The program's compiled-in resources (resources.qrc): icons under
// ":/icons/", cursors under ":/cursors/", the style sheet ":styles/gray.txt"
// and, once they exist, translations under ":/translations/".
//
// The collection lives in a static library, so a program registers it before
// its first look-up; registering again does nothing.

void InitEmulsorResources();
