#pragma once
// BaseGraphicsApplication: the application class of the program. It names
// the product to the framework (organisation "Velmora", application
// "Emulsor 5", which also address the per-user preferences), registers the
// folder prefixes "AppData" (all-users data) and "UserData" (per-user data)
// for names such as "AppData:styles/gray.txt", loads the style sheet and the
// translations, and makes the editor window.
//
// The editor window comes from the factory the program installs
// (app/EditorWindow.h). GUI thread only.

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "app/EditorWindow.h"

class BaseGraphicsApplication : public QApplication {
    Q_OBJECT

public:
    BaseGraphicsApplication(int& argc, char** argv);
    ~BaseGraphicsApplication() override;

    // The editor window's flags: with title, minimise, maximise and close
    // buttons for host kind 1, without the minimise button otherwise.
    virtual Qt::WindowFlags FilterWindowFlags();

    // Makes the editor window (kind 0 is the product's window) through the
    // installed factory and records the "GlobalGrain" UI state for it; none
    // when no factory is installed.
    virtual std::shared_ptr<EditorWindow> CreateFilterWindow(QWidget* parent, int kind);

    // The window the application holds; none here.
    virtual EditorWindow* CurrentFilterWindow();
    virtual std::shared_ptr<EditorWindow> CurrentFilterWindowShared();

    // "jpg", "jpeg", "tif", "tiff": what the command line and file-open
    // events open.
    virtual QStringList SupportedSuffixes();

    // A size in pixels scaled for the screen's horizontal DPI (app/ScreenMetrics.h).
    int ScreenDpiScale(int size);
    static int ScaleForDpi(int size, int dpi);

    // The folder of the all-users and of the per-user data of this product.
    static QString AppDataFolder();
    static QString UserDataFolder();

    // The interface font for the default locale's language: a proportional Japanese face
    // (IPAPGothic, whose Latin letters are proportional too) for Japanese, DejaVu Sans
    // otherwise; the point size stays the platform's.
    static void initApplicationFont();

    // "AppData:styles/gray.txt", else the built-in ":styles/gray.txt", as the
    // application's style sheet; without either the style sheet stays as it was.
    static void ApplyProductStyleSheet(QApplication& application);

    // The look of the product's windows for a program with an application
    // object of its own (the settings viewer): the style sheet as above (with
    // "AppData:" the product's data folder unless already set), the interface
    // font and the product's icon for every window.
    static void ApplyProductLook(QApplication& application);

public slots:
    // ApplyProductStyleSheet on this application.
    void initApplicationStyle();

private:
    QTranslator productTranslator_;
    QTranslator frameworkTranslator_;
};

// A copy of `first` with `second` appended.
QString AppendString(const QString& first, const QString& second);

// The program's icon in its four sizes.
QIcon ApplicationIcon();
