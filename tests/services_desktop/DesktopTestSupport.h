#pragma once
// What the services' screen tests share: one application object under the dark style sheet,
// made after the settings and data folders were pointed at a temporary root, and screenshots
// written to <build>/tests/screenshots/ to look at.

#include <QApplication>
#include <QTemporaryDir>

QTemporaryDir& Root();
QApplication& App();
void SaveScreenshot(QWidget* widget, const QString& name);
