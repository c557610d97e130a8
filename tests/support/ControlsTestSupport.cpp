#include "support/ControlsTestSupport.h"

#include <cstdio>

#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "support/TestSupport.h"

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform says this for every fixed-size dialog it shows; it is not ours to act on.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text == QLatin1String("This plugin does not support propagateSizeHints()")) {
        return;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

}  // namespace

QApplication& App() {
    static int argc = 1;
    static char name[] = "emulsor_control_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        UseTemporaryPreferences();
        g_previousHandler = qInstallMessageHandler(QuietPlatformNotes);
        auto* created = new QApplication(argc, argv);
        InitEmulsorResources();
        return created;
    }();
    return *app;
}

EmissionLog::EmissionLog(ParameterControl* control) {
    QObject::connect(control, &ParameterControl::ValueChanged, control,
                     [this](int key, const QVariant& value) {
                         entries << QStringLiteral("V %1=%2").arg(key).arg(value.toString());
                     });
    QObject::connect(control, &ParameterControl::AddUndoStep, control,
                     [this] { entries << QStringLiteral("U"); });
}

void FixedConversionHost::ConvertColor(int fromMode, const HostColor& in, int toMode,
                                       HostColor& out) {
    colorCalls.push_back({fromMode, in, toMode});
    if (fromMode == toMode) {
        out = in;
    } else if (fromMode == 0 && toMode == 2) {
        out = {in[0], in[1], in[2], 255};
    } else if (fromMode == 2 && toMode == 0) {
        out = {in[0], in[1], in[2], 255};
    }
}

FilterContext::FilterContext(IHostAdapter* host) : m_context(CreateGeneralFilter(host, 0)) {}

FilterContext::~FilterContext() {
    DestroyGeneralFilter(m_context);
}
