// The slider's number box under the real keyboard on a private X server.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "controls/SliderControl.h"
#include "support/ControlsTestSupport.h"

namespace {

bool Xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A slider window closed with a number still being typed into its box goes quietly: the box's
// commit on losing the focus reaches no half-destroyed control.
TEST(SliderEditBoxOnScreen, ASliderWindowGoesWithTextTypedInItsBox) {
    App();
    for (const bool isInt : {true, false}) {
        SCOPED_TRACE(isInt ? "integer" : "double");
        SliderSpec spec;
        spec.label = QStringLiteral("Amount");
        spec.max = 100.0;
        spec.isInt = isInt;
        auto* control = new SliderControl(0, spec);
        control->SetDisplayValue(10.0);
        int changes = 0;
        QObject::connect(control, &ParameterControl::ValueChanged, [&changes] { ++changes; });
        control->resize(300, 60);
        control->show();
        control->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(control));
        auto* box = control->findChild<SliderEditBox*>();
        ASSERT_NE(box, nullptr);
        const QPoint at = box->mapToGlobal(box->rect().center());
        ASSERT_TRUE(
            Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 3000));
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("42")}));
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->text() == QLatin1String("42"); }, 3000))
            << box->text().toStdString();
        const int before = changes;
        delete control;
        EXPECT_EQ(changes, before);
    }
}

}  // namespace
