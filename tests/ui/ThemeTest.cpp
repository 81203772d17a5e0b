/*
 * Checks the shipped fonts, the icon's sizes and the buttons as the application's style sheet
 * draws them. Both button tests load the fonts first, since text widths and pixels depend on them,
 * then put the sheet on a bare window and show it before measuring. One compares the room the
 * style leaves for a text with the text's width; the other compares pictures of one button before
 * and after it is disabled.
 */
#include "ui/Theme.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

TEST(ThemeTest, TheFontsTravelInsideTheProgram) {
    for (const char* file :
         {"Inter-Regular.otf", "Inter-SemiBold.otf", "Inter-Bold.otf", "MaterialIcons-Regular.ttf"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/") + QLatin1String(file))) << file;
    // A file can be present and still not load as a font, so the family names are checked as well
    // as the paths.
    const QStringList families = loadShippedFonts();
    EXPECT_TRUE(families.contains("Inter")) << families.join(", ").toStdString();
    EXPECT_TRUE(families.contains("Material Icons")) << families.join(", ").toStdString();
}

// A button's text is never cut, with or without the focus (a focus border must not eat its room).
TEST(ThemeTest, AFocusedButtonKeepsRoomForItsWholeText) {
    loadShippedFonts();
    QWidget window;
    window.setStyleSheet(Theme::styleSheet());
    auto* layout = new QVBoxLayout(&window);
    const QString text = QStringLiteral("Réessayer");
    std::vector<QPushButton*> buttons;
    // The properties are set before the window is shown: the sheet's property selectors are
    // matched when a widget is polished, and a later change would need a new polish.
    for (int kind = 0; kind < 3; ++kind) { // raised, flat, the form's action button
        auto* button = new QPushButton(text, &window);
        if (kind == 0)
            button->setProperty("raised", true);
        else if (kind == 1)
            button->setProperty("flat", true);
        else
            Theme::setLook(button, "action", "primary");
        layout->addWidget(button, 0, Qt::AlignLeft);
        buttons.push_back(button);
    }
    window.show();
    // A widget has the focus only in the active window, so without this the focused case could
    // measure the unfocused look.
    QApplication::setActiveWindow(&window);
    for (QPushButton* button : buttons) {
        for (const bool focused : {false, true}) {
            if (focused)
                button->setFocus();
            else
                button->clearFocus();
            QApplication::processEvents();
            QStyleOptionButton option;
            // initFrom() copies the widget's state, the focus included, so the style answers for
            // that state with its borders and padding. It knows nothing of a button's text, which
            // is added by hand.
            option.initFrom(button);
            option.text = button->text();
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            EXPECT_GE(room.width(), button->fontMetrics().horizontalAdvance(text))
                << "button " << (std::find(buttons.begin(), buttons.end(), button) - buttons.begin())
                << " focused " << focused;
        }
    }
}

// Each desktop takes the size it needs (a taskbar 16 or 24 pixels, Alt+Tab 48 or more), and
// Windows finds them all in the program's own icon.
TEST(ThemeTest, TheWindowIconComesInEverySizeADesktopAsksFor) {
    // The list of sizes is checked because a pixmap alone proves little: QIcon scales a larger
    // picture down when the asked size is absent.
    const QList<QSize> sizes = windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    EXPECT_FALSE(windowIcon().pixmap(QSize(16, 16)).isNull());
    // An .ico file holds several pictures, counted here without decoding them; if the count falls
    // short, the reader's error is printed.
    QImageReader windows(QStringLiteral(BOUTIQUIER_SOURCE_DIR "/resources/windows/boutiquier.ico"));
    EXPECT_GE(windows.imageCount(), 6) << windows.errorString().toStdString();
}

// A disabled button of every look is drawn otherwise than the same button enabled.
TEST(ThemeTest, ADisabledButtonLooksDisabledInEveryLook) {
    loadShippedFonts();
    QWidget window;
    window.setStyleSheet(Theme::styleSheet());
    auto* layout = new QVBoxLayout(&window);
    auto* appBar = new QWidget(&window);
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setAttribute(Qt::WA_StyledBackground); // its blue, as the window's bar draws it
    auto* appBarLayout = new QVBoxLayout(appBar);
    layout->addWidget(appBar);
    // The name labels a failure, and "app bar" also sends the button into the bar. The last two
    // looks set nothing on the button, so those two differ only by their parent.
    const std::vector<std::pair<const char*, std::function<void(QPushButton*)>>> looks = {
        {"raised", [](QPushButton* b) { b->setProperty("raised", true); }},
        {"flat", [](QPushButton* b) { b->setProperty("flat", true); }},
        {"action", [](QPushButton* b) { Theme::setLook(b, "action", "primary"); }},
        {"danger action", [](QPushButton* b) { Theme::setLook(b, "action", "danger"); }},
        {"sheet entry", [](QPushButton* b) { Theme::setLook(b, "sheetEntry", "primary"); }},
        {"plain", [](QPushButton*) {}},
        {"app bar", [](QPushButton*) {}},
    };
    std::vector<QPushButton*> buttons;
    for (const auto& [name, look] : looks) {
        auto* button = new QPushButton(QStringLiteral("Enregistrer"), &window);
        button->setFocusPolicy(Qt::NoFocus); // the focus frame would change the picture too
        look(button);
        (QString::fromLatin1(name) == "app bar" ? appBarLayout : layout)->addWidget(button);
        // Same order as `looks`, so one index serves both when a failure is named.
        buttons.push_back(button);
    }
    window.show();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Pending layout and painting are finished first, so that the two pictures differ only by
        // the disabling.
        QApplication::processEvents();
        // A button of the bar is seen on the bar's blue.
        QWidget* pictured = buttons[i]->parentWidget() == appBar ? appBar : static_cast<QWidget*>(buttons[i]);
        // The bar holds a single button, so a change in the bar's picture still comes from that
        // button.
        const QImage enabled = pictured->grab().toImage();
        buttons[i]->setEnabled(false);
        QApplication::processEvents();
        const QImage disabled = pictured->grab().toImage();
        // Pixels whose colour changed clearly (not a shade of smoothing).
        int changed = 0;
        // Only the area common to both pictures is compared, as a disabled look may change the
        // button's size and a pixel outside an image cannot be read.
        for (int y = 0; y < std::min(enabled.height(), disabled.height()); ++y)
            for (int x = 0; x < std::min(enabled.width(), disabled.width()); ++x) {
                const QColor a = enabled.pixelColor(x, y), b = disabled.pixelColor(x, y);
                // The differences of the three channels are added: 20 + 20 + 30 = 70 counts as
                // changed, while 20 on each gives exactly 60 and does not.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue()) >
                    60)
                    ++changed;
            }
        // More than 20 changed pixels are asked for, so a few stray ones do not pass for a
        // disabled look.
        EXPECT_GT(changed, 20) << looks[i].first;
    }
}
