#include "support/ControlsTestSupport.h"

#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "support/TestSupport.h"

QApplication& App() {
    static int argc = 1;
    static char name[] = "emulsor_control_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        UseTemporaryPreferences();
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
