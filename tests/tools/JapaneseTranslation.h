#pragma once
// The screenshot tools' and screen tests' Japanese: the product's translation and Qt's own, as the
// build stages them for the program ("Emulsor 5_ja.qm", "qt_ja.qm" in the share folder of
// EMULSOR_BINARY_DIR).
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

// Installs both translators (they must outlive their use); false when the product's is missing.
inline bool InstallJapaneseTranslation(QTranslator& product, QTranslator& framework) {
    const QString folder = QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5");
    const QLocale japanese(QStringLiteral("ja_JP"));
    if (framework.load(japanese, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(&framework);
    }
    if (!product.load(japanese, QStringLiteral("Emulsor 5"), QStringLiteral("_"), folder)) {
        std::fprintf(stderr, "no Japanese translation in %s (build emulsor_translations)\n",
                     qPrintable(folder));
        return false;
    }
    QCoreApplication::installTranslator(&product);
    return true;
}

// The program as it is under a Japanese locale, while this lives: the default locale and both
// translations; English (United States) again afterwards.
class ScopedJapanese {
public:
    ScopedJapanese() {
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        loaded_ = InstallJapaneseTranslation(product_, framework_);
    }
    ~ScopedJapanese() {
        QCoreApplication::removeTranslator(&product_);
        QCoreApplication::removeTranslator(&framework_);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ScopedJapanese(const ScopedJapanese&) = delete;
    ScopedJapanese& operator=(const ScopedJapanese&) = delete;

    bool Loaded() const { return loaded_; }

private:
    QTranslator product_;
    QTranslator framework_;
    bool loaded_ = false;
};
