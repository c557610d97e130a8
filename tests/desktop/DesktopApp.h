#pragma once
// The one QApplication of the desktop tests, made on first use (on the run's own X server).

#include <QApplication>

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "test_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
