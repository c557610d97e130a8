#pragma once
// PlaceholderWindow: the editor window until the product's own window takes
// its place. It shows the current image of the image source fitted into the
// window, opens images through the file dialog, and ends with OK (offered
// when another program started the editor, host kind 2) or Cancel, keeping
// the editor window's contract with the application object:
//   - WasCancelled is true from construction and cleared only by OK;
//   - mainWindowClosed() is sent by the close handling once the window has
//     decided to close (the window hides right after).
// Showing and hiding leave a debug line ("Editor window shown" / "hidden").
// For the end-to-end tests of the program, EMULSOR_TEST_ANSWER=ok or cancel
// makes the window press that button itself once it has been shown.
// GUI thread only.

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "app/EditorWindow.h"

class IHostAdapter;

class PlaceholderWindow : public QWidget, public EditorWindow {
    Q_OBJECT

public:
    PlaceholderWindow(QWidget* parent, Qt::WindowFlags flags);
    ~PlaceholderWindow() override;

    // Builds the content, sets the title and queues the loading of the image
    // source's first file.
    void Initialize() override;

    bool WasCancelled = true;

    // The path of the image shown, empty when none.
    QString ShownPath() const { return shownPath_; }

    QWidget* Window() override { return this; }
    bool IsCancelled() const override { return WasCancelled; }

public slots:
    // The open dialog for JPEG and TIFF images; the chosen files are added
    // to the image source.
    void showFileOpen() override;

signals:
    void mainWindowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowCurrentImage();
    void ShowFirstFileIfNone();
    IHostAdapter* Source() const;

    QLabel* image_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool answered_ = false;
    QString shownPath_;
    QString lastFolder_;
};

// The factory that makes a PlaceholderWindow whatever the kind.
EditorWindowFactory PlaceholderWindowFactory();
