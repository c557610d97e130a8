/*
 * Sets up the application object in its constructor: product names, search prefixes, style sheet,
 * font and translations, in that order, since the style sheet is found through the "AppData"
 * prefix. ApplyProductLook repeats the visible part of this for a plain QApplication whose
 * constructor did none of it. Editor windows are made on request through the installed factory,
 * with flags that depend on the host kind held by GeneralFilter.
 */
#include "app/BaseGraphicsApplication.h"

#include "app/ScreenMetrics.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QScreen>

#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "system/InterfaceFont.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"
#include "system/UsageValues.h"

namespace {

// The open result is reported apart from the text, so that an empty file can be told from a
// missing one.
QString StyleSheetFrom(const QString& path, bool* opened) {
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    return *opened ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

BaseGraphicsApplication::BaseGraphicsApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The built-in style sheet is read from the resources, so they are registered before anything
    // asks for a ":" path.
    InitEmulsorResources();
    setOrganizationName(CompanyName());
    setOrganizationDomain(WebDomain());
    setApplicationName(ProductNameWithVersion());

    QDir::setSearchPaths(QStringLiteral("AppData"), {AppDataFolder()});
    QDir::setSearchPaths(QStringLiteral("UserData"), {UserDataFolder()});

    initApplicationStyle();
    initApplicationFont();

    // Translations ship beside the factory settings; one that does not load
    // leaves the English texts.
    if (productTranslator_.load(QLocale(), ProductNameWithVersion(), QStringLiteral("_"),
                                AppDataFolder(), QStringLiteral(".qm"))) {
        // The framework keeps only the pointer, which is why the translators are members that live
        // as long as the application.
        installTranslator(&productTranslator_);
    }
    if (frameworkTranslator_.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                                  AppDataFolder(), QStringLiteral(".qm"))) {
        installTranslator(&frameworkTranslator_);
    }

    // The program's folder is searched for plug-ins too; the framework's own
    // folders stay, since its image-format plug-ins live there.
    addLibraryPath(applicationDirPath());
}

BaseGraphicsApplication::~BaseGraphicsApplication() = default;

QString BaseGraphicsApplication::AppDataFolder() {
    return CommonAppDataPath() + QLatin1Char('/') + CompanyName() + QLatin1Char('/') +
           ProductNameWithVersion();
}

QString BaseGraphicsApplication::UserDataFolder() {
    return UserAppDataPath() + QLatin1Char('/') + CompanyName() + QLatin1Char('/') +
           ProductNameWithVersion();
}

void BaseGraphicsApplication::initApplicationStyle() {
    ApplyProductStyleSheet(*this);
}

void BaseGraphicsApplication::ApplyProductStyleSheet(QApplication& application) {
    bool opened = false;
    QString style = StyleSheetFrom(QStringLiteral("AppData:styles/gray.txt"), &opened);
    if (!opened) {
        // Tried only when the file on disk does not open. An empty "AppData:styles/gray.txt"
        // counts as opened and gives an empty style sheet, not the built-in one.
        style = StyleSheetFrom(QStringLiteral(":styles/gray.txt"), &opened);
    }
    if (opened) {
        application.setStyleSheet(style);
    }
}

void BaseGraphicsApplication::ApplyProductLook(QApplication& application) {
    InitEmulsorResources();
    // A BaseGraphicsApplication has set the prefix already; a plain QApplication has not, and the
    // style sheet lookup below needs it.
    if (QDir::searchPaths(QStringLiteral("AppData")).isEmpty()) {
        QDir::setSearchPaths(QStringLiteral("AppData"), {AppDataFolder()});
    }
    ApplyProductStyleSheet(application);
    initApplicationFont();
    application.setWindowIcon(ApplicationIcon());
}

void BaseGraphicsApplication::initApplicationFont() {
    QFont font = QApplication::font();
    // Only the families change on this copy, so size and weight stay as the platform gave them.
    font.setFamilies(InterfaceFontFamilies(QLocale().language()));
    QApplication::setFont(font);
}

Qt::WindowFlags BaseGraphicsApplication::FilterWindowFlags() {
    const GeneralFilter* context = GeneralFilter::Instance();
    const bool standalone = context != nullptr && context->HostAdapter() != nullptr &&
                            context->HostAdapter()->HostKind() == 1;
    // The two values differ by 0x4000, Qt's minimise button hint. Without a filter context or host
    // adapter the smaller set applies.
    return Qt::WindowFlags::fromInt(standalone ? 0x0a00d000 : 0x0a009000);
}

std::shared_ptr<EditorWindow> BaseGraphicsApplication::CreateFilterWindow(QWidget* parent,
                                                                          int kind) {
    const EditorWindowFactory& factory = CurrentEditorWindowFactory();
    if (!factory) {
        return nullptr;
    }
    std::shared_ptr<EditorWindow> window = factory(parent, FilterWindowFlags(), kind);
    // Only the product's window records the state. Without a filter context there is no filter
    // name to look up, and grain counts as "On".
    if (kind == 0) {
        bool grainDisabled = false;
        if (const GeneralFilter* context = GeneralFilter::Instance()) {
            grainDisabled = Preferences().DisableGrain(context->GetFilter()->FilterName());
        }
        UiStateValues().insert(QStringLiteral("GlobalGrain"),
                               grainDisabled ? QStringLiteral("Off") : QStringLiteral("On"));
    }
    return window;
}

// This class holds no window; a derived application that does must override this, or
// CurrentEditorWindowWidget finds none.
EditorWindow* BaseGraphicsApplication::CurrentFilterWindow() {
    return nullptr;
}

std::shared_ptr<EditorWindow> BaseGraphicsApplication::CurrentFilterWindowShared() {
    return nullptr;
}

// The entries must be lower case: ParseArguments lower-cases a file's suffix and then compares
// case-sensitively.
QStringList BaseGraphicsApplication::SupportedSuffixes() {
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
            QStringLiteral("tiff")};
}

int BaseGraphicsApplication::ScaleForDpi(int size, int dpi) {
    // The leading "::" selects the free function; without it the method would call itself.
    return ::ScaleForDpi(size, dpi);
}

int BaseGraphicsApplication::ScreenDpiScale(int size) {
    return ::ScreenDpiScale(size);
}

QString AppendString(const QString& first, const QString& second) {
    return first + second;
}

QIcon ApplicationIcon() {
    QIcon icon(QStringLiteral(":/icons/app_128.png"));
    for (const char* size : {":/icons/app_48.png", ":/icons/app_24.png", ":/icons/app_16.png"}) {
        icon.addFile(QString::fromLatin1(size), QSize(), QIcon::Normal, QIcon::Off);
    }
    return icon;
}
