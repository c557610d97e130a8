#pragma once
// What the services' screen tests share: one application object under the dark style sheet,
// made after the settings and data folders were pointed at a temporary root, and screenshots
// written to <build>/tests/screenshots/ to look at.

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>

#include "app/BaseGraphicsApplication.h"

QTemporaryDir& Root();
QApplication& App();
void SaveScreenshot(QWidget* widget, const QString& name);

// The program's interface font for the default locale's language while this lives (make it after
// the language is set); the previous font again afterwards.
class ScopedInterfaceFont {
public:
    ScopedInterfaceFont() : previous_(QApplication::font()) {
        BaseGraphicsApplication::initApplicationFont();
    }
    ~ScopedInterfaceFont() { QApplication::setFont(previous_); }
    ScopedInterfaceFont(const ScopedInterfaceFont&) = delete;
    ScopedInterfaceFont& operator=(const ScopedInterfaceFont&) = delete;

private:
    QFont previous_;
};
