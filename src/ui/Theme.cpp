#include "ui/Theme.h"

#include "core/LogLine.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

QFont Theme::iconFontOfSize(int pixelSize) {
    QFont font(QString::fromLatin1(iconFont));
    // A size in pixels, unlike one in points, doesn't vary with the screen's resolution; icon()
    // counts on this to make the glyph as tall as its pixmap.
    font.setPixelSize(pixelSize);
    // Without this, Qt would draw a code point that the icon font lacks from some other font, and
    // an unrelated character could appear in place of the icon.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString Theme::glyph(char16_t codePoint) {
    // One QChar is one UTF-16 unit, so this covers code points up to U+FFFF; a higher one needs a
    // surrogate pair and doesn't fit the parameter.
    return QString(QChar(codePoint));
}

// Paints the glyph in one fixed colour. The icon doesn't follow the style sheet, so a widget whose
// colour changes needs another icon made.
QIcon Theme::icon(char16_t codePoint, const QColor& colour, int size) {
    // Twice the requested size, to stay sharp on dense screens: a size of 24 gives a pixmap of 48
    // by 48 with a glyph of 48 pixels.
    QPixmap pixmap(size * 2, size * 2);
    // A new pixmap's content is undefined, so without the fill the glyph would be drawn over stray
    // pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFontOfSize(size * 2));
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph(codePoint));
    // Painting is ended by hand because the pixmap is changed and copied next, which must not
    // happen while a painter is active on it.
    painter.end();
    // Makes the 48 pixels count as 24 on screen. It comes after the painting: set earlier, it
    // would make the painter scale everything by two, and the glyph would overrun the pixmap.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// Every look of the program in one place. A focused button changes its colours, never the room
// its text has: its border is there, transparent, without the focus.
QString Theme::styleSheet() {
    return QStringLiteral(R"(
QWidget { font-family: "Inter"; font-size: 14px; color: #212121; }
QWidget#appBar { background: #2196F3; }
QWidget#appBar QLabel#appBarTitle { color: white; font-size: 20px; font-weight: 600; }
QWidget#appBar QPushButton { color: white; background: transparent; border: none; padding: 6px 12px;
    font-size: 14px; font-weight: 600; border-radius: 4px; }
QWidget#appBar QPushButton:hover { background: rgba(255,255,255,0.18); }
QWidget#appBar QPushButton:focus { background: rgba(255,255,255,0.18); border: 2px solid white; padding: 4px 10px; }
QWidget#appBar QPushButton:disabled, QWidget#appBar QToolButton:disabled { color: rgba(255,255,255,0.45); }
QWidget#appBar QToolButton { color: white; background: transparent; border: none; font-family: "Material Icons";
    font-size: 24px; padding: 4px; border-radius: 18px; }
QWidget#appBar QToolButton:hover { background: rgba(255,255,255,0.18); }
QWidget#appBar QToolButton:focus { background: rgba(255,255,255,0.18); border: 2px solid white; padding: 2px; }
QTabBar#shopTabs { background: #2196F3; }
QTabBar#shopTabs::tab { color: rgba(255,255,255,0.75); background: #2196F3; padding: 12px 0px; border: none;
    border-bottom: 2px solid transparent; font-weight: 600; }
QTabBar#shopTabs::tab:selected { color: white; border-bottom: 2px solid white; }
QTabBar#shopTabs::tab:focus { background: #1565C0; color: white; }
QPushButton#reviewButton { color: white; background: #E65100; border: none; padding: 8px 14px; font-weight: 600; }
QPushButton#reviewButton:focus { border: 2px solid white; padding: 6px 12px; }
QWidget#offlineBanner { background: #FFF3E0; border-bottom: 1px solid #FFB74D; }
QLabel#ownerRightsNote, QLabel#tillsAndRightsNote { background: #FFEBEE; color: #B71C1C; padding: 6px 12px; }
QLabel#offlineText { color: #E65100; font-weight: 600; }
QLineEdit[class="search"] { border: 1px solid #000000; border-radius: 4px; padding: 8px 6px; background: white; }
QLineEdit[class="search"]:focus { border: 2px solid #2196F3; }
QTableView { background: white; border: none; gridline-color: #E0E0E0; }
QHeaderView::section { background: white; border: none; border-bottom: 1px solid #E0E0E0; padding: 10px 8px;
    color: #424242; }
QTableView::item:focus { background: #E3F2FD; }
QTableView:focus { border: 2px solid #2196F3; }
QWidget#homeScreen, QScrollArea#homeScroll, QWidget#homePage { background: #EEEEEE; }
QDialog { background: white; }
QScrollArea#advancedScroll, QWidget#advancedPart { background: white; }
QFrame#card { background: white; border-radius: 20px; }
QFrame#card:focus { border: 2px solid #2196F3; }
QPushButton#addShopButton { background: #2196F3; color: white; border: 3px solid transparent; border-radius: 24px;
    padding: 0px 27px; font-size: 15px; font-weight: 600; }
QPushButton#addShopButton:hover { background: #1E88E5; }
QPushButton#addShopButton:focus { background: #1E88E5; border: 3px solid #0D47A1; }
QFrame#divider { background: #B0BEC5; max-height: 1px; min-height: 1px; border: none; }
QLabel#transientMessage { background: #323232; color: white; padding: 14px 24px; border-radius: 4px;
    font-size: 14px; }
QLabel#transientMessage[failure="true"] { background: #F44336; }
QLabel#stockAfterLabel { font-size: 14px; }
QLabel#stockAfterLabel[critical="true"] { color: #C62828; font-weight: 700; }
QDialog QPushButton { padding: 8px 16px; border-radius: 4px; }
QPushButton[flat="true"] { border: 2px solid transparent; background: transparent; color: #2196F3; font-weight: 600;
    padding: 4px 8px; border-radius: 4px; }
QPushButton[flat="true"]:hover { background: #E3F2FD; }
QPushButton[flat="true"]:focus { background: #E3F2FD; border: 2px solid #2196F3; }
QPushButton[flat="true"]:disabled { color: #BDBDBD; }
QPushButton[raised="true"] { background: #2196F3; color: white; border: 2px solid transparent; font-weight: 600;
    padding: 6px 14px; border-radius: 4px; }
QPushButton[raised="true"]:hover { background: #1E88E5; }
QPushButton[raised="true"]:focus { background: #1E88E5; border: 2px solid #0D47A1; }
QPushButton[raised="true"]:disabled { background: #BDBDBD; color: #F5F5F5; }
QLabel#dialogTitle { font-size: 20px; font-weight: 600; }
QWidget#loadingLayer { background: rgba(255,255,255,204); }
QLabel#cardIcon { font-family: "Material Icons"; font-size: 40px; color: #607D8B; background: transparent; }
QLabel#cardTitle { font-size: 18px; font-weight: 700; background: transparent; }
QLabel#cardSubtitle { font-size: 14px; color: #757575; background: transparent; }
QPushButton#messageActionButton { color: #90CAF9; font-weight: 700; border: none; padding: 4px 8px; }
QPushButton[look="action"] { color: white; border: 3px solid transparent; border-radius: 20px; font-family: "Inter";
    font-weight: 700; font-size: 16px; padding: 0 15px; }
QPushButton[look="action"][tone="primary"] { background: #2196F3; }
QPushButton[look="action"][tone="primary"]:hover, QPushButton[look="action"][tone="primary"]:focus { background: #1D86D9; }
QPushButton[look="action"][tone="danger"] { background: #F44336; }
QPushButton[look="action"][tone="danger"]:hover, QPushButton[look="action"][tone="danger"]:focus { background: #DA3C30; }
QPushButton[look="action"]:focus { border: 3px solid #0D47A1; }
QPushButton[look="action"]:disabled { background: #BDBDBD; color: #F5F5F5; }
QWidget#sheet { background: white; border-top-left-radius: 16px; border-top-right-radius: 16px; }
QLabel#sheetTitle { font-weight: 700; font-size: 16px; padding: 6px 24px 10px 24px; }
QPushButton[look="sheetEntry"] { text-align: left; padding: 14px 24px; border: none; background: white;
    font-size: 15px; color: #212121; }
QPushButton[look="sheetEntry"][tone="danger"] { color: #F44336; }
QPushButton[look="sheetEntry"][tone="primary"] { color: #2196F3; }
QPushButton[look="sheetEntry"]:hover { background: #EEEEEE; }
QPushButton[look="sheetEntry"]:focus { background: #E3F2FD; border-left: 4px solid #2196F3; padding-left: 20px; }
QPushButton[look="sheetEntry"]:disabled { color: #BDBDBD; }
QLineEdit[look="outlined"] { background: transparent; border: none; font-size: 15px; }
QLabel[look="caption"] { color: #616161; font-size: 12px; }
QLabel[look="note"] { color: #757575; font-size: 12px; }
QLineEdit[look="underlined"] { border: none; border-bottom: 1px solid #9E9E9E; padding: 6px 0; background: transparent; }
QLineEdit[look="underlined"]:focus { border-bottom: 2px solid #2196F3; }
QLabel#dialogError { color: #F44336; font-size: 12px; }
QLabel#homeTitle, QLabel#linksTitle { font-size: 26pt; font-weight: 700; }
QLabel#linksTitle { font-weight: 600; }
QLabel#noShopText { color: #757575; font-size: 16px; }
QLabel#loadingText { font-size: 16px; background: transparent; }
QLabel#pageFailureText { font-size: 16px; }
QLabel#formTitle { font-weight: 700; font-size: 16px; }
QLabel#amountLabel { font-weight: 700; font-size: 15px; }
QLabel#totalValue { font-weight: 700; font-size: 16px; }
QLabel#loadingIndicator { color: #757575; font-size: 14px; }
QLabel#loadErrorText { color: #F44336; font-size: 15px; }
QLabel#shownTotals { font-weight: 600; font-size: 14px; padding: 6px 4px; }
QTableView#companyTable::item:selected, QTableView#importPreview::item:selected,
QTableView#serverShopsView::item:selected { color: #212121;
    background: #E3F2FD; }
QLabel#companyProblems { color: #E65100; font-weight: 600; padding: 4px 12px; }
QLabel#companyTotals { font-weight: 600; font-size: 14px; padding: 6px 12px; }
QPushButton#companyButton { background: white; color: #2196F3; border: 3px solid transparent; border-radius: 24px;
    padding: 0px 27px; font-size: 15px; font-weight: 600; }
QPushButton#companyButton:hover { background: #E3F2FD; }
QPushButton#companyButton:focus { background: #E3F2FD; border: 3px solid #0D47A1; }
QPushButton#companyButton:disabled { color: #BDBDBD; }
QPushButton:disabled { color: #9E9E9E; }
QLabel#emptyListText { color: #757575; font-size: 15px; background: transparent; }
)");
}

// Sets the properties that the sheet's [look="..."] and [tone="..."] selectors test. Qt evaluates
// them when it polishes the widget, so this belongs before the widget is first shown; a later
// change isn't sure to appear until the style is polished again.
void Theme::setLook(QWidget* widget, const char* look, const char* tone) {
    widget->setProperty("look", QString::fromLatin1(look));
    // A null tone leaves the property alone: a widget that was given "danger" keeps it when just
    // its look is set again.
    if (tone)
        widget->setProperty("tone", QString::fromLatin1(tone));
}

// Registers the font files built into the program's resources and returns the families they
// provide, without duplicates and in the order they were met. If none loads, the list is empty.
QStringList loadShippedFonts() {
    QStringList families;
    for (const char* file :
         {"Inter-Regular.otf", "Inter-SemiBold.otf", "Inter-Bold.otf", "MaterialIcons-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
        // A negative id means the file is missing or unreadable. It is logged and skipped so that
        // the other fonts still load; text in the absent family then falls back to a font of the
        // system.
        if (id < 0) {
            logLine(QStringLiteral("⚠️ Police non chargée : ") + QLatin1String(file));
            continue;
        }
        // One file can provide several families, and files that hold different weights can report
        // the same one, hence the test before adding.
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }
    return families;
}

QIcon windowIcon() {
    QIcon icon;
    // arg() replaces both occurrences of %1, so 16 leads to the folder 16x16. The application id
    // is joined to the text around it at compile time and must therefore be a string literal.
    // Having several sizes lets the system take one close to what it needs instead of scaling a
    // single image.
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/" BOUTIQUIER_APP_ID ".png").arg(size),
                     QSize(size, size));
    return icon;
}

// Needs an existing QApplication, since the font database, the application font and the style
// sheet all depend on it. Calling it before the first window is built spares the widgets a second
// styling.
void applyLook() {
    // Comes first so that the family names used below find the shipped fonts; the returned list
    // isn't needed here.
    loadShippedFonts();
    QFont font(QString::fromLatin1(Theme::textFont));
    // The same 14 pixels as the sheet's general QWidget rule, so that code which takes the
    // application font directly gets text of the usual size.
    font.setPixelSize(14);
    QApplication::setFont(font);
    // Set on the application rather than on a window, so it also reaches dialogs and widgets
    // created later.
    qApp->setStyleSheet(Theme::styleSheet());
}
