// FilterWindow: where the window was, its tab and split mode, and the last used setting.

#include <QComboBox>
#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <algorithm>

#include "model/GeneralFilter.h"
#include "model/ParamReaders.h"
#include "model/ParameterKeys.h"
#include "system/Preferences.h"
#include "system/SystemServices.h"
#include "system/UsageValues.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

// Saves and restores the window's placement, tab, split mode and last used setting through
// Preferences. The screen layout is stored beside the geometry, and RestoreWindowState uses that
// geometry only if the saved screens decode and still fit the present ones; otherwise the window
// is maximised. It then loads either the last used setting or the current file's own parameters.
// EncodeScreens and DecodeScreens must keep the same stream version and field order.
QByteArray EncodeScreens(const QList<QRect>& screens) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_8);
    stream << static_cast<qint32>(screens.size());
    for (const QRect& screen : screens) {
        stream << screen;
    }
    return bytes;
}

bool DecodeScreens(const QByteArray& bytes, QList<QRect>& screens) {
    // Emptied first, so a failed decode never leaves old entries behind. Missing bytes fail at the
    // count, while a count of 0 succeeds with an empty list.
    screens.clear();
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_8);
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0) {
        return false;
    }
    // No desktop has this many screens: a list this long is refused anyway, and a damaged count
    // cannot ask for a huge one.
    const qint32 kept = std::min<qint32>(count, 256);
    for (qint32 i = 0; i < kept; ++i) {
        QRect rect;
        stream >> rect;
        if (stream.status() != QDataStream::Ok) {
            // A list cut short keeps its length but gets null rectangles. QRect::contains rejects
            // those, so SavedScreensStillFit later refuses the layout.
            rect = QRect();
        }
        screens.append(rect);
    }
    return true;
}

// Screens are compared by position in the list, and each saved one must lie wholly inside its
// counterpart. A saved 1920x1080 fits a 2560x1440 with the same origin, but not the reverse. Extra
// current screens do no harm, and an empty saved list fits.
bool SavedScreensStillFit(const QList<QRect>& saved, const QList<QRect>& current) {
    if (current.size() < saved.size()) {
        return false;
    }
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (!current.at(i).contains(saved.at(i))) {
            return false;
        }
    }
    return true;
}

namespace {

QList<QRect> CurrentScreens() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
    }
    return screens;
}

QString FilterName() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QString();
}

}  // namespace

void FilterWindow::SaveWindowState(bool alsoLastUsed) {
    GeneralFilter* context = Context();
    Preferences preferences;
    if (alsoLastUsed && context != nullptr) {
        preferences.SetLastMode(context->GetFilter()->LastModeName(
            ConvertedParameter<int>(context->CurrentParameters(), Key::FiMO, 0)));
    }
    // Screens and geometry are written together because the geometry is only meaningful for the
    // layout it was taken on.
    preferences.SetScreens(EncodeScreens(CurrentScreens()));
    preferences.SetGeometry(saveGeometry());
    const QString name = FilterName();
    if (parameterPane != nullptr) {
        preferences.SetLastTab(name, CurrentParameterTab());
    }
    if (splitModeBox != nullptr) {
        preferences.SetSplitMode(name, splitModeBox->currentIndex());
    }
    if (alsoLastUsed && context != nullptr) {
        QString text;
        // If the conversion fails, an empty text replaces the stored setting, so no partial XML is
        // kept.
        if (!SettingToXmlString(context->CurrentParameters(), text)) {
            text.clear();
        }
        preferences.SetLastUsed(name, text);
    }
    preferences.Sync();
    if (alsoLastUsed) {
        Catalogue().SaveCurrent(true);
    }
}

void FilterWindow::RestoreWindowState() {
    setMinimumSize(DefaultWindowSize());
    Preferences preferences;
    // Stays true unless every check passes: screens stored, decoded and fitting, geometry present,
    // and restoreGeometry accepting it.
    bool maximise = true;
    if (preferences.HasScreens()) {
        QList<QRect> saved;
        if (DecodeScreens(preferences.Screens(), saved) &&
            SavedScreensStillFit(saved, CurrentScreens())) {
            const QByteArray geometry = preferences.Geometry();
            maximise = geometry.isEmpty() || !restoreGeometry(geometry);
        }
    }
    if (maximise) {
        showMaximized();
    }
    const QString name = FilterName();
    if (parameterPane != nullptr) {
        SetCurrentParameterTab(preferences.LastTab(name));
    }
    if (splitModeBox != nullptr) {
        splitModeBox->setCurrentIndex(preferences.SplitMode(name));
        // The combo box signals only a real change of index, so the direct call applies the mode
        // even when the saved index was already selected.
        HandleSplitModeChange();
    }
    const bool lastUsed = ShouldLoadLastUsed();
    GeneralFilter* context = Context();
    IHostAdapter* source = Source();
    if (lastUsed) {
        LoadLastSettings(name);
    } else if (context != nullptr && source != nullptr) {
        const ParameterSet own = source->FileParameters(source->CurrentFileIndex());
        context->ApplyHostParameters(own);
        // The flag is noted before the controls are filled and put back afterwards, so nothing
        // those calls do to it survives.
        const bool modified = ParamBool(context->CurrentParameters(), Key::SEmo);
        CopyCurrentParametersToControls();
        TriggerRedraw(3);
        context->CurrentParameters().insert(Key::SEmo, modified);
        context->GetFilter()->SetModified(modified, ConvertedParameter<int>(own, Key::FiMO, 0));
        UpdateWindowTitle();
        // Gives the history its starting step, the one Undo can return to. It must follow the push
        // to the controls, because no step is added while that runs.
        AddStepToUndoStack();
    }
    UsageCounters().remove(QStringLiteral("UserSettingsTried"));
    UsageCounters().remove(QStringLiteral("FactorySettingsTried"));
    if (!lastUsed && context != nullptr) {
        ParameterSet& current = context->CurrentParameters();
        SelectCurrentSettingInBrowser();
        const QString language = SystemUiLanguage();
        // The map is taken out, changed and inserted again; only the entry for the system language
        // is replaced, and other languages keep theirs.
        QVariantMap names = ParamMap(current, Key::SEls);
        names.insert(language, ParamString(current, Key::SEna));
        current.insert(Key::SEls, names);
        QVariantMap categories = ParamMap(current, Key::SElc);
        categories.insert(language, ParamString(current, Key::SEca));
        current.insert(Key::SElc, categories);
    }
}

// The file's own parameters win only when a source exists and reports that they came from a
// descriptor.
bool FilterWindow::ShouldLoadLastUsed() {
    IHostAdapter* source = Source();
    return source == nullptr || !source->ParametersFromDescriptor();
}

void FilterWindow::HandleSplitModeChange() {
    static const char* const kNames[] = {"NO_SPLIT", "HORIZONTAL", "VERTICAL", "HORIZONTAL_BA",
                                         "VERTICAL_BA"};
    // No box or no selection gives -1, which falls back to mode 0 and is not counted. The accepted
    // range must match kNames; index 3, for example, counts under SplitMode-HORIZONTAL_BA.
    const int index = splitModeBox != nullptr ? splitModeBox->currentIndex() : -1;
    if (index >= 0 && index <= 4) {
        SetPreviewSplitMode(index);
        UsageCounters()[QStringLiteral("SplitMode-") + QLatin1String(kNames[index])] += 1;
    } else {
        SetPreviewSplitMode(0);
    }
    RestartPacing();
}
