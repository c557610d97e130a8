// Renders a sample dialog with the widgets the program uses, a menu and a tool
// tip under the compiled-in style sheet, and saves the picture as a PNG.
//   QT_QPA_PLATFORM=offscreen style_preview preview.png [ja]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "resources/EmulsorResources.h"

namespace {

// Builds widgets by hand, styles them with the sheet read from the Qt resources, grabs them and
// paints the grabs onto one sheet image. Control runs straight through main without an event loop:
// it picks one of two text tables, applies the style sheet, then makes the dialog, the menu and
// the tool tip in turn. SampleDialog assembles the dialog with SliderRow, and both turn table
// entries into Qt strings through T. The style sheet has to be set before the grabs, and the grabs
// have to exist before the sheet is sized, since its width and height come from theirs.
struct Texts {
    const char* title;
    const char* colourTab;
    const char* monoTab;
    const char* grain;
    const char* strength;
    const char* size;
    const char* enabled;
    const char* perChannel;
    const char* fine;
    const char* coarse;
    const char* stock;
    const char* name;
    const char* presets;
    const char* rendering;
    const char* ok;
    const char* cancel;
    const char* copy;
    const char* paste;
    const char* reset;
    const char* tip;
};

// Filled by position, and every member has the same type, so a swapped or misplaced entry still
// compiles and just shows up under the wrong widget. Keep the order of Texts here and in
// kJapanese.
const Texts kEnglish = {"Emulsor 5 - Neutral",
                        "Colour Film",
                        "Black and White",
                        "Grain",
                        "Strength",
                        "Size",
                        "Enable grain",
                        "Per channel",
                        "Fine",
                        "Coarse",
                        "Film stock",
                        "Setting name",
                        "Presets",
                        "Rendering...",
                        "OK",
                        "Cancel",
                        "Copy Settings",
                        "Paste Settings",
                        "Reset to Defaults",
                        "Grain strength in percent of the film's own grain"};

// The title keeps the plain " - " separator, because SampleDialog cuts the setting name out of it
// there.
const Texts kJapanese = {"Emulsor 5 - ニュートラル",
                         "カラーフィルム",
                         "白黒",
                         "粒状感",
                         "強さ",
                         "サイズ",
                         "粒状感を有効にする",
                         "チャンネルごと",
                         "細かい",
                         "粗い",
                         "フィルムの種類",
                         "設定名",
                         "プリセット",
                         "レンダリング中...",
                         "OK",
                         "キャンセル",
                         "設定をコピー",
                         "設定を貼り付け",
                         "初期設定に戻す",
                         "フィルム本来の粒状感に対する強さ（パーセント）"};

// Decodes as UTF-8, so the narrow literals above must reach the program as UTF-8 bytes for the
// Japanese texts to come out right.
QString T(const char* text) {
    return QString::fromUtf8(text);
}

// The slider and the spin box both start at value but aren't connected, so moving one would leave
// the other alone. The row has no parent until the caller adds it to a layout.
QWidget* SliderRow(const Texts& texts, const char* label, int value, bool enabled) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(T(label)));
    auto* slider = new QSlider(Qt::Horizontal);
    // The range comes before the value because setValue clamps to the current range, which ends at
    // 99 by default.
    slider->setRange(0, 100);
    slider->setValue(value);
    slider->setToolTip(T(texts.tip));
    auto* spin = new QSpinBox;
    spin->setRange(0, 100);
    spin->setValue(value);
    layout->addWidget(slider, 1);
    layout->addWidget(spin);
    // Disabling the row disables its label, slider and spin box too, which gives the picture a
    // sample of their disabled look.
    row->setEnabled(enabled);
    return row;
}

// Returns a dialog without a parent, so it belongs to the caller. The widgets inside become its
// descendants through the layouts and go with it.
QDialog* SampleDialog(const Texts& texts) {
    auto* dialog = new QDialog;
    dialog->setWindowTitle(T(texts.title));
    auto* outer = new QHBoxLayout(dialog);

    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);

    auto* grain = new QGroupBox(T(texts.grain));
    // A checkable group box starts out checked, so its contents stay enabled.
    grain->setCheckable(true);
    auto* grainLayout = new QVBoxLayout(grain);
    grainLayout->addWidget(SliderRow(texts, texts.strength, 42, true));
    grainLayout->addWidget(SliderRow(texts, texts.size, 70, false));
    auto* checks = new QHBoxLayout;
    auto* enabled = new QCheckBox(T(texts.enabled));
    enabled->setChecked(true);
    checks->addWidget(enabled);
    checks->addWidget(new QCheckBox(T(texts.perChannel)));
    grainLayout->addLayout(checks);
    auto* radios = new QHBoxLayout;
    auto* fine = new QRadioButton(T(texts.fine));
    fine->setChecked(true);
    radios->addWidget(fine);
    radios->addWidget(new QRadioButton(T(texts.coarse)));
    radios->addStretch();
    auto* flips = new QHBoxLayout;
    flips->setSpacing(2);
    // Style sheets can select widgets by object name, and the name need not be unique, so two
    // buttons share one here.
    for (const char* name : {"textureFlipBtn", "textureFlipBtn", "dummyBtn"}) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        flips->addWidget(button);
    }
    radios->addLayout(flips);
    grainLayout->addLayout(radios);
    pageLayout->addWidget(grain);

    auto* form = new QFormLayout;
    auto* stock = new QComboBox;
    stock->addItems(
        {QStringLiteral("Prism 50"), QStringLiteral("Meadow 400"), QStringLiteral("Silver 400")});
    form->addRow(T(texts.stock), stock);
    // Takes everything after the first separator: "Emulsor 5 - Neutral" gives "Neutral".
    auto* name = new QLineEdit(T(texts.title).section(QLatin1String(" - "), 1));
    form->addRow(T(texts.name), name);
    auto* gamma = new QDoubleSpinBox;
    gamma->setValue(1.25);
    form->addRow(QStringLiteral("Gamma"), gamma);
    pageLayout->addLayout(form);

    auto* progress = new QProgressBar;
    progress->setValue(64);
    // The progress bar replaces %p with the percentage. With the default range of 0 to 100, the
    // value 64 reads "Rendering... 64%".
    progress->setFormat(T(texts.rendering) + QStringLiteral(" %p%"));
    pageLayout->addWidget(progress);
    pageLayout->addStretch();

    tabs->addTab(page, T(texts.colourTab));
    // An empty page is enough, as the first tab added stays current and this one shows only its
    // unselected tab.
    tabs->addTab(new QWidget, T(texts.monoTab));
    outer->addWidget(tabs, 3);

    auto* side = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    auto* manage = new QToolButton;
    manage->setObjectName(QStringLiteral("managePresetButton"));
    manage->setText(T(texts.presets));
    manage->setPopupMode(QToolButton::InstantPopup);
    manage->setMenu(new QMenu(manage));
    tools->addWidget(manage);
    tools->addStretch();
    side->addLayout(tools);

    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({T(texts.presets)});
    // These names are fixed, so the tree's groups stay English even with the Japanese table.
    for (const char* group : {"Neutral", "Colour Film", "Black and White"}) {
        auto* item = new QTreeWidgetItem(tree, {T(group)});
        for (int i = 1; i <= 3; ++i) {
            new QTreeWidgetItem(item, {QStringLiteral("%1 %2").arg(T(group)).arg(i)});
        }
    }
    tree->expandAll();
    // Both indexes count from 0, so this selects "Colour Film 2".
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    side->addWidget(tree, 2);

    auto* list = new QListWidget;
    list->setAlternatingRowColors(true);
    for (int i = 1; i <= 12; ++i) {
        list->addItem(QStringLiteral("IMG_%1.jpg").arg(4200 + i));
    }
    // Row 2 is the third entry, IMG_4203.jpg.
    list->setCurrentRow(2);
    side->addWidget(list, 1);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(T(texts.ok), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("mainOKButton"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(T(texts.cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("mainCancelButton"));
    side->addWidget(buttons);
    outer->addLayout(side, 2);

    dialog->resize(760, 460);
    return dialog;
}

// Polishing applies the style first, so that adjustSize works with the styled fonts and padding.
QImage Grab(QWidget* widget) {
    widget->ensurePolished();
    widget->adjustSize();
    return widget->grab().toImage();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already removed the options it recognises from argc and argv, so only the
    // program's own arguments are counted.
    if (argc < 2) {
        std::fprintf(stderr, "usage: style_preview <out.png> [ja]\n");
        return 2;
    }
    const Texts& texts = argc > 2 && QByteArray(argv[2]) == "ja" ? kJapanese : kEnglish;
    InitEmulsorResources();
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (!style.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no style sheet in the resources\n");
        return 1;
    }
    // Set on the application, so it reaches the dialog, the menu and the tool tip alike.
    app.setStyleSheet(QString::fromUtf8(style.readAll()));

    QDialog* dialog = SampleDialog(texts);
    dialog->show();
    const QImage dialogImage = dialog->grab().toImage();

    QMenu menu;
    menu.addAction(T(texts.copy));
    menu.addAction(T(texts.paste))->setEnabled(false);
    menu.addSeparator();
    QAction* checked = menu.addAction(T(texts.enabled));
    checked->setCheckable(true);
    checked->setChecked(true);
    menu.addAction(T(texts.reset));
    // Makes the first entry active so that the picture includes the highlighted look.
    menu.setActiveAction(menu.actions().constFirst());
    menu.show();
    const QImage menuImage = Grab(&menu);

    QToolTip::showText(QPoint(0, 0), T(texts.tip), dialog);
    QImage tipImage;
    // The tip's widget class is private to Qt, so it is found by class name among the top-level
    // widgets. If none is visible, tipImage stays null, counts as 0 by 0 in the layout and draws
    // nothing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            tipImage = widget->grab().toImage();
        }
    }

    // The application icons, each magnified to 96 pixels without smoothing.
    QList<QImage> icons;
    // The 16-pixel icon grows six times, while the 128-pixel one is reduced to 96. An icon that
    // fails to load still adds a null image, so the others keep their places.
    for (const int size : {128, 48, 24, 16}) {
        icons << QImage(QStringLiteral(":/icons/app_%1.png").arg(size))
                     .scaled(96, 96, Qt::KeepAspectRatio, Qt::FastTransformation);
    }

    const int gap = 16;
    // Three gaps: left edge, between the columns, right edge. The right column is at least 208
    // wide, enough for two icons and the gap between them.
    const int width = dialogImage.width() + gap * 3 +
                      std::max({menuImage.width(), tipImage.width(), 2 * 96 + gap});
    const int height =
        std::max(dialogImage.height(), menuImage.height() + tipImage.height() + 2 * 96 + gap * 4) +
        gap * 2;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(0x12, 0x12, 0x12));
    QPainter painter(&sheet);
    painter.drawImage(gap, gap, dialogImage);
    const int x = dialogImage.width() + gap * 2;
    painter.drawImage(x, gap, menuImage);
    painter.drawImage(x, gap * 2 + menuImage.height(), tipImage);
    const int iconsTop = gap * 3 + menuImage.height() + tipImage.height();
    // Fills a grid of two columns row by row: icon 3 lands in column 1, row 1, 112 pixels right of
    // and below the first.
    for (int i = 0; i < icons.size(); ++i) {
        painter.drawImage(x + (i % 2) * (96 + gap), iconsTop + (i / 2) * (96 + gap), icons[i]);
    }
    // Painting must be finished before the image is saved.
    painter.end();
    // The format is given outright, so the file is a PNG whatever its extension.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
