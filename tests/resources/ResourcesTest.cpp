// The compiled-in resource collection against what the code asks of it.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "resources/EmulsorResources.h"

namespace {

class ResourcesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_resources";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        InitEmulsorResources();
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

// Every resource path that a string literal of the program's sources names
// (":/..." or ":styles/..."); the tests' own sources are left out.
QSet<QString> ResourcePathsInSources() {
    static const QRegularExpression literal(QStringLiteral(R"re("(:(?:/|styles/)[^"\s]+)")re"));
    const QString root = QStringLiteral(EMULSOR_SOURCE_DIR);
    QSet<QString> paths;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(QLatin1String("tests/")) ||
            relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1Char('.'))) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : literal.globalMatch(text)) {
            const QString named = match.captured(1);
            // Folder names and "%1" templates are not paths of their own.
            if (!named.endsWith(QLatin1Char('/')) && !named.contains(QLatin1Char('%'))) {
                paths.insert(named);
            }
        }
    }
    return paths;
}

// The object names the program's widgets are given (setObjectName, the panes and the tool
// bar's tool buttons); the sharing dialog and the setup programs style their own windows.
QSet<QString> WidgetObjectNamesInSources() {
    static const QRegularExpression named(QStringLiteral(
        R"re((?:setObjectName\(\s*QStringLiteral\(|PaneAutoHide\([^;]*?QStringLiteral\())re"
        R"re("(\w+)")re"));
    const QString root = QStringLiteral(EMULSOR_SOURCE_DIR);
    QSet<QString> names;
    QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(QLatin1String("tests/")) ||
            relative.startsWith(QLatin1String("build")) ||
            relative.startsWith(QLatin1String("setup/")) ||
            // The installer and the uninstaller draw in the system's colours.
            relative.startsWith(QLatin1String("installer/")) ||
            relative.startsWith(QLatin1String("uninstall/")) ||
            relative.startsWith(QLatin1String("resources/tools/")) ||
            relative.startsWith(QLatin1Char('.'))) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : named.globalMatch(text)) {
            names.insert(match.captured(1));
        }
        static const QRegularExpression tools(QStringLiteral(R"re("(\w+TabTool)")re"));
        for (const QRegularExpressionMatch& match : tools.globalMatch(text)) {
            names.insert(match.captured(1));
        }
    }
    return names;
}

QString StyleSheet() {
    QFile file(QStringLiteral(":styles/gray.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList g_messages;

void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_messages << message;
}

TEST(Resources, EveryPathTheSourcesNameOpens) {
    const QSet<QString> paths = ResourcePathsInSources();
    // The scan itself works: the application icon and style sheet are named.
    ASSERT_TRUE(paths.contains(QStringLiteral(":/icons/app_128.png")));
    ASSERT_TRUE(paths.contains(QStringLiteral(":styles/gray.txt")));
    for (const QString& path : paths) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_GT(file.size(), 0) << path.toStdString();
    }
}

TEST(Resources, IconsLoadAtTheSizeTheirNameSays) {
    static const QRegularExpression sized(QStringLiteral(R"(_(\d+)(?:_[A-Za-z]+)?\.png$)"));
    int checked = 0;
    for (const QString& path : ResourcePathsInSources()) {
        const QRegularExpressionMatch match = sized.match(path);
        if (!match.hasMatch()) {
            continue;
        }
        const int size = match.captured(1).toInt();
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 4);  // app_128, app_48, app_24, app_16
}

// Every image of the collection has its "@2x" variant, twice its size, under the name a look-up
// at two device pixels per pixel asks for, so no icon is blown up on such screens.
TEST(Resources, EveryImageHasItsVariantAtTwiceTheSize) {
    int images = 0;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool png = path.endsWith(QLatin1String(".png"));
        if (path.contains(QLatin1String("@2x")) || path.startsWith(QLatin1String(":/qt-project")) ||
            (!png && QImage(path).isNull())) {
            continue;  // not an image of ours (style sheet, pages, credits, the framework's own)
        }
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        const QString variant =
            png ? path.chopped(4) + QStringLiteral("@2x.png") : path + QStringLiteral("@2x");
        const QImage large(variant);
        EXPECT_FALSE(large.isNull()) << variant.toStdString();
        EXPECT_EQ(large.size(), image.size() * 2) << variant.toStdString();
        ++images;
    }
    EXPECT_GT(images, 90);
    // Plain pixmaps take the variant through ResourcePixmap on such screens only.
    EXPECT_EQ(ResourcePixmap(QStringLiteral(":/icons/favorite")).devicePixelRatio(), 1.0);
}

// The split list's icons against what the preview draws for the entry's mode: the divider as a
// bright row or column band across the middle, and the hatched half where the preview shows the
// unprocessed photograph.
TEST(Resources, EachSplitIconShowsTheDividerAndTheOriginalsSideOfItsMode) {
    enum Divider { kNone, kRow, kColumn };
    enum Side { kNoSide, kTop, kBottom, kLeft, kRight };
    const struct {
        const char* file;  // in the order of the tool bar's split list (entries 0 to 4)
        Divider divider;
        Side original;
    } cases[] = {
        {":/icons/split_none_24_normal.png", kNone, kNoSide},
        {":/icons/split_horizontal_AB_24_normal.png", kRow, kTop},
        {":/icons/split_vertical_BA_24_normal.png", kColumn, kLeft},
        {":/icons/split_horizontal_BA_24_normal.png", kRow, kBottom},
        {":/icons/split_vertical_AB_24_normal.png", kColumn, kRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage icon = QImage(QLatin1String(c.file)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(24, 24));
        const auto alpha = [&icon](int x, int y) { return qAlpha(icon.pixel(x, y)); };
        // Inside the frame (x 5..18, y 7..16); the middle lies between rows and columns 11 and 12.
        bool row = true;
        for (int x = 5; x <= 18; ++x) {
            row = row && std::max(alpha(x, 11), alpha(x, 12)) > 170;
        }
        bool column = true;
        for (int y = 7; y <= 16; ++y) {
            column = column && std::max(alpha(11, y), alpha(12, y)) > 170;
        }
        EXPECT_EQ(row, c.divider == kRow);
        EXPECT_EQ(column, c.divider == kColumn);

        const auto inked = [&alpha](int left, int top, int right, int bottom) {
            int sum = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    sum += alpha(x, y);
                }
            }
            return sum;
        };
        const int top = inked(5, 7, 18, 10);
        const int bottom = inked(5, 13, 18, 16);
        const int left = inked(5, 7, 10, 16);
        const int right = inked(13, 7, 18, 16);
        switch (c.original) {
            case kNoSide:
                EXPECT_EQ(top + bottom + left + right, 0);
                break;
            case kTop:
                EXPECT_GT(top, 2 * bottom + 500);
                break;
            case kBottom:
                EXPECT_GT(bottom, 2 * top + 500);
                break;
            case kLeft:
                EXPECT_GT(left, 2 * right + 500);
                break;
            case kRight:
                EXPECT_GT(right, 2 * left + 500);
                break;
        }
    }
}

// The dark style sheet addresses every widget the program names, so that none of them is
// left to the light default look by accident.
TEST(Resources, TheStyleSheetAddressesEveryNamedWidget) {
    const QSet<QString> names = WidgetObjectNamesInSources();
    // The scan itself works.
    ASSERT_TRUE(names.contains(QStringLiteral("settingsPane")));
    ASSERT_TRUE(names.contains(QStringLiteral("leftPane")));
    ASSERT_TRUE(names.contains(QStringLiteral("LeftTabTool")));
    const QString style = StyleSheet();
    QStringList missing;
    for (const QString& name : names) {
        const QRegularExpression selector(QStringLiteral("#%1\\b").arg(name));
        if (!selector.match(style).hasMatch()) {
            missing.append(name);
        }
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty())
        << "no rule for #" << missing.join(QLatin1String(", #")).toStdString();
}

TEST(Resources, EveryImageTheStyleSheetNamesOpens) {
    static const QRegularExpression url(QStringLiteral(R"(url\(([^)]+)\))"));
    const QString style = StyleSheet();
    ASSERT_FALSE(style.isEmpty());
    for (const QRegularExpressionMatch& match : url.globalMatch(style)) {
        const QString path = match.captured(1).trimmed();
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
}

TEST(Resources, TheStyleSheetParsesAndSizesTheNamedButtons) {
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
    qApp->setStyleSheet(StyleSheet());

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* flip = new QPushButton;
    flip->setObjectName(QStringLiteral("textureFlipBtn"));
    auto* placeHolder = new QPushButton;
    placeHolder->setObjectName(QStringLiteral("dummyBtn"));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QGroupBox(QStringLiteral("Grain")), QStringLiteral("Colour Film"));
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("Neutral"));
    auto* list = new QListWidget;
    list->addItem(QStringLiteral("IMG_0001.jpg"));
    auto* tree = new QTreeWidget;
    new QTreeWidgetItem(tree, {QStringLiteral("Neutral")});
    for (QWidget* widget : std::initializer_list<QWidget*>{
             flip, placeHolder, tabs, combo, list, tree, new QCheckBox(QStringLiteral("On")),
             new QSlider(Qt::Horizontal), new QSpinBox, new QLineEdit, new QProgressBar,
             new QScrollBar(Qt::Vertical)}) {
        layout->addWidget(widget);
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    window.show();
    menu.ensurePolished();
    (void)window.grab();
    (void)menu.grab();

    qInstallMessageHandler(previous);
    qApp->setStyleSheet(QString());
    for (const QString& message : g_messages) {
        EXPECT_FALSE(message.contains(QLatin1String("Could not parse"))) << message.toStdString();
    }
    EXPECT_EQ(flip->size(), QSize(24, 24));
    EXPECT_EQ(placeHolder->size(), QSize(24, 24));
}

// The summed lightness of a button without text drawn under the style sheet: its indicator and
// the background around it.
double Lightness(QAbstractButton& button) {
    const QImage image = button.grab().toImage();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += QColor(image.pixel(x, y)).lightnessF();
        }
    }
    return sum;
}

// A disabled check box or radio button shows its state, dimmed: ticked (or part-ticked) differs
// from clear, and is darker than the same state enabled.
TEST(Resources, ADisabledCheckBoxShowsItsStateDimmed) {
    qApp->setStyleSheet(StyleSheet());
    struct Case {
        const char* name;
        std::function<QAbstractButton*()> make;
        std::function<void(QAbstractButton&)> mark;
    };
    const Case cases[] = {
        {"ticked check box", [] { return new QCheckBox; },
         [](QAbstractButton& b) { b.setChecked(true); }},
        {"part-ticked check box",
         [] {
             auto* box = new QCheckBox;
             box->setTristate(true);
             return box;
         },
         [](QAbstractButton& b) {
             static_cast<QCheckBox&>(b).setCheckState(Qt::PartiallyChecked);
         }},
        {"chosen radio button", [] { return new QRadioButton; },
         [](QAbstractButton& b) { b.setChecked(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QAbstractButton> clear(c.make());
        std::unique_ptr<QAbstractButton> marked(c.make());
        std::unique_ptr<QAbstractButton> enabledMarked(c.make());
        c.mark(*marked);
        c.mark(*enabledMarked);
        for (QAbstractButton* button : {clear.get(), marked.get(), enabledMarked.get()}) {
            button->resize(24, 20);
        }
        clear->setEnabled(false);
        marked->setEnabled(false);
        const QImage clearImage = clear->grab().toImage();
        EXPECT_NE(marked->grab().toImage(), clearImage);
        EXPECT_GT(Lightness(*marked), Lightness(*clear));
        EXPECT_LT(Lightness(*marked), Lightness(*enabledMarked));
    }
    qApp->setStyleSheet(QString());
}

}  // namespace
