/*
 * Gives the control tests one shared QApplication and the pieces their fixtures are built from. A
 * global test environment, registered during static initialisation, calls App() before the first
 * test runs; later calls return the same object. Texture fixtures go through the disk: LayerText
 * serialises a layer, and WriteTexture puts that text into a setting file beside an image and a
 * thumbnail.
 */
#include "support/ControlsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

#include <gtest/gtest.h>

#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SingleLayer.h"
#include "resources/EmulsorResources.h"
#include "support/TestSupport.h"

namespace {

// Set by App() when it installs QuietPlatformNotes, which hands on to it whatever it does not
// drop.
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
    // QApplication keeps references to argc and argv, so both must live as long as it does; hence
    // the statics.
    static int argc = 1;
    static char name[] = "emulsor_control_tests";
    static char* argv[] = {name, nullptr};
    // The initialiser runs once, on the first call. The object is never deleted here, so no widget
    // code runs from its destructor at exit.
    static QApplication* app = [] {
        // Comes before the application is made, so anything that reads settings or standard paths
        // during construction already gets the temporary folders.
        UseTemporaryPreferences();
        g_previousHandler = qInstallMessageHandler(QuietPlatformNotes);
        auto* created = new QApplication(argc, argv);
        InitEmulsorResources();
        return created;
    }();
    return *app;
}

// The control is the context object, so the connections end with it and not with the log. The
// lambdas write through this, so the log must stay alive and in place while the control can still
// emit.
EmissionLog::EmissionLog(ParameterControl* control) {
    QObject::connect(control, &ParameterControl::ValueChanged, control,
                     [this](int key, const QVariant& value) {
                         entries << QStringLiteral("V %1=%2").arg(key).arg(value.toString());
                     });
    QObject::connect(control, &ParameterControl::AddUndoStep, control,
                     [this] { entries << QStringLiteral("U"); });
}

// Records the call first, whatever the modes. From mode 0 to 2, {10, 20, 30, x} becomes {10, 20,
// 30, 255}; a pair of modes not handled here leaves out as the caller passed it.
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

void WriteTexture(const QString& folder, const QString& imageFile, const QString& settingBase,
                  const QString& kind, const QString& category, const QString& name,
                  const QString& layerText) {
    static const auto registered = CreateFilter(0);  // the product's parameters
    QDir().mkpath(folder);
    QFile image(folder + QLatin1Char('/') + imageFile);
    image.open(QIODevice::WriteOnly);
    image.write("x");
    image.close();
    QImage thumbnail(100, 100, QImage::Format_RGB32);
    // The remainder keeps the hue within 0 to 359, the range fromHsv accepts.
    thumbnail.fill(QColor::fromHsv(int(qHash(name) % 360), 120, 200));
    thumbnail.save(folder + QLatin1Char('/') + settingBase + QLatin1String("_thumb.png"));

    // A kind other than Border or LightLeak falls through to TDLy.
    const int layerKey = kind == QLatin1String("Border")      ? Key::TBLy
                         : kind == QLatin1String("LightLeak") ? Key::TLLy
                                                              : Key::TDLy;
    // One arg() call with all six strings replaces the markers in a single pass, so a "%2" inside
    // a name stays literal.
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<setting set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"1\">\n"
            "  <languages><lang locale=\"en_us\" name=\"%1\" category=\"%2\" "
            "desc=\"\"/></languages>\n"
            "  <parameters>\n"
            "    <param keyid=\"%3\">%4</param>\n"
            "    <param keyid=\"%5\">%6</param>\n"
            "  </parameters>\n</setting>\n")
            .arg(name.toHtmlEscaped(), category.toHtmlEscaped(), QString::number(layerKey),
                 layerText.toHtmlEscaped(), QString::number(Key::TxMO), kind);
    QFile setting(folder + QLatin1Char('/') + settingBase + QLatin1String(".f1s"));
    setting.open(QIODevice::WriteOnly);
    setting.write(xml.toUtf8());
}

QString LayerText(const QString& fileName, double opacity, double zoom, bool enabled) {
    SingleLayer layer;
    layer.Reset();
    layer.SetFileName(fileName);
    layer.opacity = float(opacity);
    layer.zoom = float(zoom);
    layer.enabled = enabled;
    return layer.ToString();
}

namespace {

class ControlsEnvironment : public testing::Environment {
public:
    void SetUp() override { App(); }
};

// Initialised before main, so the environment is in place when the tests start; gtest owns and
// deletes it.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}  // namespace
