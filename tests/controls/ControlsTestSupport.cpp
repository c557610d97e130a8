/*
 * Builds the surroundings the control tests run in and the texture data they read. A global test
 * environment calls ControlsApp before the first test, which creates the one application with its
 * preferences, resources and parameters; later calls return that same object. WriteTexture and
 * LayerText work as a pair: the text of a layer from the second can go into the setting file the
 * first one writes.
 */
#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/SingleLayer.h"
#include "resources/EmulsorResources.h"
#include "support/TestSupport.h"

QApplication& ControlsApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    // Comes before the application and the filter are made, so that neither starts with the user's
    // own preferences.
    UseTemporaryPreferences();
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both must
    // be static.
    static int argc = 1;
    static char name[] = "test_controls";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    InitEmulsorResources();
    static const auto filter = CreateFilter(0);  // registers the product's parameters
    return *app;
}

void WriteTexture(const QString& folder, const QString& imageFile, const QString& settingBase,
                  const QString& kind, const QString& category, const QString& name,
                  const QString& layerText) {
    QDir().mkpath(folder);
    QFile image(folder + QLatin1Char('/') + imageFile);
    image.open(QIODevice::WriteOnly);
    image.write("x");
    image.close();
    QImage thumbnail(100, 100, QImage::Format_RGB32);
    // The hue comes from the name, within 0 to 359, so the same name gives the same colour.
    thumbnail.fill(QColor::fromHsv(int(qHash(name) % 360), 120, 200));
    thumbnail.save(folder + QLatin1Char('/') + settingBase + QLatin1String("_thumb.png"));

    // Any kind other than Border and LightLeak, a misspelt one included, is written under TDLy.
    const int layerKey = kind == QLatin1String("Border")      ? Key::TBLy
                         : kind == QLatin1String("LightLeak") ? Key::TLLy
                                                              : Key::TDLy;
    // One arg call fills all six places in a single pass, so a name that itself contains %3 is not
    // filled in again.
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
    // Gives the fields that are not set below a defined state before ToString writes the layer.
    layer.Reset();
    layer.SetFileName(fileName);
    layer.opacity = float(opacity);
    layer.zoom = float(zoom);
    layer.enabled = enabled;
    return layer.ToString();
}

namespace {

// Fixtures build widgets as members, before their SetUp runs: the application comes first.
class ControlsEnvironment : public testing::Environment {
public:
    void SetUp() override { ControlsApp(); }
};

// The initializer runs before main, which registers the environment in time for RUN_ALL_TESTS.
// GoogleTest owns and deletes the object.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}  // namespace
