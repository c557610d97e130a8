// The compiled-in resource collection against what the code asks of it.

#include <gtest/gtest.h>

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
