// FilterWindow: the path of every edited value, the undo history and the redraw pacing.

#include <QApplication>

#include <limits>

#include "model/GeneralFilter.h"
#include "model/ParamReaders.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "system/UsageValues.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

// Carries an edited value into the current parameter set, back out to the controls and on to the
// selected images, keeps whole parameter sets for undo and redo, and decides when the two redraw
// steps are signalled. Edits enter through OnUIParameterChanged. Two flags stop echoes:
// pushingToControls while controls are being filled, and restoringUndoStep while a history step is
// applied. Redrawing rests on step flags and a clock start, which the restart methods reset and
// TriggerRedraw tests.
int ModeOf(const ParameterSet& set) {
    return ConvertedParameter<int>(set, Key::FiMO, 0);
}

}  // namespace

void FilterWindow::OnUIParameterChanged(int key, const QVariant& value) {
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    ParameterSet& current = context->CurrentParameters();
    // Only the first edit of an unmodified setting marks it and drops the browser selection; later
    // edits find the flag set and skip this block.
    if (!ParamBool(current, Key::SEmo)) {
        if (!pushingToControls) {
            UsageCounters()[QStringLiteral("ParamModified")] += 1;
            current.insert(Key::SEmo, true);
            context->GetFilter()->SetModified(true, ModeOf(current));
            if (SettingsBrowserLink* browser = Neighbours().browser) {
                browser->ClearSelection();
            }
        }
        UpdateWindowTitle();
    }
    if (!pushingToControls) {
        // AddStepToUndoStack raises this flag again, so however many values change between two
        // undo steps, only the first is counted by name.
        if (CountNextModification()) {
            UsageCounters()[QStringLiteral("ParamModified:%1")
                                .arg(ParameterRegistry::Instance().NameOf(key))] += 1;
            CountNextModification() = false;
        }
        // During a push the value came from the current set itself, so it is neither stored again
        // nor handed to the source.
        current.insert(key, value);
        if (IHostAdapter* source = Source()) {
            source->SetFileParameters(source->CurrentFileIndex(), current);
        }
    }
    PushValueToControls(key, value);
    if (IsRenderParameter(key)) {
        RestartPacing();
    }
    ApplyToSelectedFiles(current);
}

// undoCursor counts back from the newest step, so the active step is at size - 1 - undoCursor.
// Storing a step after some undos drops the undone ones: with 5 steps and cursor 2, the last two
// go, the new one is appended, and 4 remain with cursor 0.
void FilterWindow::AddStepToUndoStack() {
    if (restoringUndoStep || pushingToControls) {
        return;
    }
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    const ParameterSet& current = context->CurrentParameters();
    const int count = static_cast<int>(undoHistory.size());
    if (count - undoCursor > 0) {
        if (undoCursor < 0) {
            undoCursor = 0;
            undoHistory.append(current);
            CountNextModification() = true;
            return;
        }
        // QMap equality walks both in key order and compares the variants.
        if (undoHistory.at(count - 1 - undoCursor) == current) {
            return;
        }
    }
    while (undoCursor > 0 && undoHistory.size() > 1) {
        undoHistory.removeLast();
        --undoCursor;
    }
    undoCursor = 0;
    undoHistory.append(current);
    CountNextModification() = true;
}

void FilterWindow::Undo() {
    const int count = static_cast<int>(undoHistory.size());
    // The oldest step must stay active at the least. With 3 steps, cursor 0 moves to 1 and applies
    // position 1, while cursor 2 only beeps.
    if (count <= undoCursor + 1) {
        QApplication::beep();
        return;
    }
    UsageCounters()[QStringLiteral("UnDo")] += 1;
    ++undoCursor;
    ApplyUndoStep(count - 1 - undoCursor, false);
}

void FilterWindow::Redo() {
    if (undoCursor < 1) {
        QApplication::beep();
        return;
    }
    UsageCounters()[QStringLiteral("ReDo")] += 1;
    --undoCursor;
    ApplyUndoStep(static_cast<int>(undoHistory.size()) - 1 - undoCursor, true);
}

void FilterWindow::ApplyUndoStep(int position, bool redo) {
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    restoringUndoStep = true;
    // The modified flag is read from the step and written back after ApplySetting, so the step
    // decides it, whatever applying the setting does to the current set.
    const ParameterSet step = undoHistory.at(position);
    const bool modified = ParamBool(step, Key::SEmo);
    context->ApplySetting(step);
    ParameterSet& current = context->CurrentParameters();
    current.insert(Key::SEmo, modified);
    context->GetFilter()->SetModified(modified, ModeOf(current));
    UpdateWindowTitle();
    restoringUndoStep = false;
    if (SettingsBrowserLink* browser = Neighbours().browser) {
        browser->SelectSetting(ParamString(current, Key::SEca), ParamString(current, Key::SEna),
                               ParamBool(current, Key::SEus));
        // A modified step no longer matches the stored setting it came from, so its selection is
        // removed again.
        if (modified) {
            browser->ClearSelection();
        }
    }
    if (redo) {
        emit RedoOccured();
    } else {
        emit UndoOccured();
    }
}

void FilterWindow::CopyCurrentParametersToControls() {
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    // While this is set, an answering control that reaches OnUIParameterChanged or
    // AddStepToUndoStack neither stores a value nor adds a history step.
    pushingToControls = true;
    // A copy: a control's answer may write to the current set while it is walked.
    const ParameterSet current = context->CurrentParameters();
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        emit CurrentParametersChanged(it.key(), it.value());
        PushValueToControls(it.key(), it.value());
    }
    pushingToControls = false;
}

void FilterWindow::ForceReloadOfImages() {
    // A preview whose view and source pixels the new pyramid leaves as they are goes on
    // rendering; restarting it would only render the same pixels again.
    if (!ReloadNavigatorIfPreviewKeeps()) {
        RestartRedrawClock();
        ReloadImageViews();
    }
    if (SettingsBrowserLink* browser = Neighbours().browser) {
        browser->UpdateThumbnailSize();
    }
}

// Makes both steps due again but leaves the clock start alone. If the delays have already passed
// since the last clock restart, both steps go out at the next call with reason 1.
void FilterWindow::RestartPacing() {
    step1Done = false;
    step2Done = false;
    previewProcessingDone = false;
    if (!redrawTimer.isActive()) {
        redrawTimer.start(10);
    }
}

qint64 FilterWindow::RedrawElapsed() const {
    // A negative start means the clock has never run. The huge result then exceeds any ordinary
    // delay, so nothing waits for a first restart.
    return redrawClockStart < 0 ? std::numeric_limits<qint64>::max() / 2
                                : pacingClock() - redrawClockStart;
}

void FilterWindow::RestartRedrawClock() {
    // Changes in quick succession abort the running render only once.
    if (RedrawElapsed() > 10) {
        emit rerunFilterComingSoon();
    }
    step1Done = false;
    step2Done = false;
    previewProcessingDone = false;
    // The start moves even when no signal was sent, so the gap is measured from the previous
    // restart. After a long pause, restarts at 0, 6, 12 and 30 signal only at 0 and 30.
    redrawClockStart = pacingClock();
}

void FilterWindow::TriggerRedraw(int reason) {
    switch (reason) {
        case 1:
            // Idle ticks test flags only; the clock is read while a step is due.
            if (!step1Done || !step2Done) {
                const qint64 elapsed = RedrawElapsed();
                if (!step1Done && elapsed >= step1Delay) {
                    // The flag is set before the signal, so a receiver that restarts the pacing
                    // during the call is not overruled afterwards.
                    step1Done = true;
                    emit FilterStep1();
                }
                if (!step2Done && elapsed >= step2Delay) {
                    step2Done = true;
                    emit FilterStep2();
                }
            }
            if (previewProcessingDone) {
                RefreshBatchThumbnail();
            }
            break;
        case 2:
            RestartRedrawClock();
            break;
        case 3:
            RestartPacing();
            break;
        default:
            break;
    }
}
