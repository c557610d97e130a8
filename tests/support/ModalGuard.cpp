// Every Qt test binary carries this guard: a modal window that a test waits on in an event loop
// of its own for more than a few seconds fails the running test, named by its class, and is then
// closed, so the test ends with that failure instead of hanging until the suite's time-out. The
// guard starts with the test process's application object, whichever fixture makes it.
//
// A modal window that is only shown (a progress dialog while work runs in the caller) holds
// nothing up and is left alone.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kPollMs = 100;
constexpr qint64 kLimitMs = 5000;

class ModalGuard : public QObject {
public:
    explicit ModalGuard(QObject* parent) : QObject(parent) {
        connect(&poll_, &QTimer::timeout, this, &ModalGuard::Check);
        poll_.start(kPollMs);
    }

private:
    void Check() {
        QWidget* modal = QApplication::activeModalWidget();
        // The poll runs inside the modal window's own event loop when a test waits on it.
        if (modal == nullptr || QThread::currentThread()->loopLevel() == 0) {
            watched_ = nullptr;
            return;
        }
        if (modal != watched_) {
            watched_ = modal;
            since_.start();
            return;
        }
        if (since_.elapsed() < kLimitMs) {
            return;
        }
        watched_ = nullptr;
        ADD_FAILURE() << "The modal window " << modal->metaObject()->className() << " (\""
                      << modal->objectName().toStdString() << "\", \""
                      << modal->windowTitle().toStdString() << "\") stayed open for more than "
                      << kLimitMs / 1000 << " s with nothing to close it; it was closed.";
        Close(modal);
    }

    // Rejects a dialog (a hidden dialog also ends its event loop); anything else is closed.
    static void Close(QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        if (modal->isVisible()) {
            modal->hide();
        }
    }

    QTimer poll_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
};

void StartModalGuard() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app->inherits("QApplication")) {
        new ModalGuard(app);
    }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartModalGuard)
