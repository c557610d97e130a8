#pragma once
// EditorWindow: what the application object needs of the editor window, and the hook through
// which the program's composition root (main/) installs the window it ships. The application
// never names a window class; the windows live in folders above it.
//
// A window implementation is a top-level QWidget (Window()) that:
//   - declares the signal mainWindowClosed(), sent by its close handling once it has decided to
//     close (the window hides right after);
//   - keeps the cancelled flag: true from construction, cleared only by OK.
// GUI thread only.

#include <QWidget>
#include <functional>
#include <memory>

class EditorWindow {
public:
    virtual ~EditorWindow() = default;

    // The window itself; it carries the signal mainWindowClosed().
    virtual QWidget* Window() = 0;
    // Builds the content and queues what the window shows first.
    virtual void Initialize() = 0;
    // The open dialog for images; the chosen files go to the image source.
    virtual void showFileOpen() = 0;
    // The cancelled flag.
    virtual bool IsCancelled() const = 0;
};

// Makes the editor window with the given parent and flags; kind 0 is the product's window.
using EditorWindowFactory =
    std::function<std::shared_ptr<EditorWindow>(QWidget* parent, Qt::WindowFlags flags, int kind)>;

// Installs the factory the application makes its windows with (an empty one removes it).
void SetEditorWindowFactory(EditorWindowFactory factory);
// The installed factory; empty until one is installed.
const EditorWindowFactory& CurrentEditorWindowFactory();

// The top-level widget of the application's open editor window; null without
// one (no widget application, or no window made yet).
QWidget* CurrentEditorWindowWidget();
