#include "ui/Theme.h"

#include "core/LogLine.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

QFont Theme::iconFontOfSize(int pixelSize) {
    QFont font(QString::fromLatin1(iconFont));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString Theme::glyph(char16_t codePoint) {
    return QString(QChar(codePoint));
}

QIcon Theme::icon(char16_t codePoint, const QColor& colour, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFontOfSize(size * 2));
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph(codePoint));
    painter.end();
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

QString Theme::styleSheet() {
    return QStringLiteral(R"(
QWidget { font-family: "Inter"; font-size: 14px; color: #212121; }
QWidget#appBar { background: #2196F3; }
QWidget#appBar QLabel#appBarTitle { color: white; font-size: 20px; font-weight: 600; }
QWidget#appBar QPushButton { color: white; background: transparent; border: none; padding: 6px 12px;
    font-size: 14px; font-weight: 600; border-radius: 4px; }
QWidget#appBar QPushButton:hover { background: rgba(255,255,255,0.18); }
QWidget#appBar QPushButton:focus { background: rgba(255,255,255,0.18); border: 2px solid white; padding: 4px 10px; }
QWidget#appBar QToolButton { color: white; background: transparent; border: none; font-family: "Material Icons";
    font-size: 24px; padding: 4px; border-radius: 18px; }
QWidget#appBar QToolButton:hover { background: rgba(255,255,255,0.18); }
QWidget#appBar QToolButton:focus { background: rgba(255,255,255,0.18); border: 2px solid white; padding: 2px; }
QTabBar#shopTabs { background: #2196F3; }
QTabBar#shopTabs::tab { color: rgba(255,255,255,0.75); background: #2196F3; padding: 12px 0px; border: none;
    border-bottom: 2px solid transparent; font-weight: 600; }
QTabBar#shopTabs::tab:selected { color: white; border-bottom: 2px solid white; }
QTabBar#shopTabs::tab:focus { background: #1565C0; color: white; }
QLineEdit[class="search"] { border: 1px solid #000000; border-radius: 4px; padding: 8px 6px; background: white; }
QLineEdit[class="search"]:focus { border: 2px solid #2196F3; }
QTableView { background: white; border: none; gridline-color: #E0E0E0; }
QHeaderView::section { background: white; border: none; border-bottom: 1px solid #E0E0E0; padding: 10px 8px;
    color: #424242; }
QTableView::item:focus { background: #E3F2FD; }
QTableView:focus { border: 2px solid #2196F3; }
QWidget#homeScreen, QScrollArea#homeScroll, QWidget#homePage { background: #EEEEEE; }
QDialog { background: white; }
QFrame#card { background: white; border-radius: 20px; }
QFrame#card:focus { border: 2px solid #2196F3; }
QPushButton#addShopButton { background: #2196F3; color: white; border: none; border-radius: 24px;
    padding: 0px 30px; font-size: 15px; font-weight: 600; }
QPushButton#addShopButton:hover { background: #1E88E5; }
QPushButton#addShopButton:focus { background: #1E88E5; border: 3px solid #0D47A1; }
QFrame#divider { background: #B0BEC5; max-height: 1px; min-height: 1px; border: none; }
QLabel#transientMessage { background: #323232; color: white; padding: 14px 24px; border-radius: 4px;
    font-size: 14px; }
QLabel#transientMessage[failure="true"] { background: #F44336; }
QLabel#stockAfterLabel { font-size: 14px; }
QLabel#stockAfterLabel[critical="true"] { color: #C62828; font-weight: 700; }
QDialog QPushButton { padding: 8px 16px; border-radius: 4px; }
QPushButton[flat="true"] { border: none; background: transparent; color: #2196F3; font-weight: 600;
    padding: 6px 10px; border-radius: 4px; }
QPushButton[flat="true"]:hover { background: #E3F2FD; }
QPushButton[flat="true"]:focus { background: #E3F2FD; border: 2px solid #2196F3; }
QPushButton[raised="true"] { background: #2196F3; color: white; border: none; font-weight: 600;
    padding: 8px 16px; border-radius: 4px; }
QPushButton[raised="true"]:hover { background: #1E88E5; }
QPushButton[raised="true"]:focus { background: #1E88E5; border: 2px solid #0D47A1; }
QLabel#dialogTitle { font-size: 20px; font-weight: 600; }
QWidget#loadingLayer { background: rgba(255,255,255,204); }
)");
}

QStringList loadShippedFonts() {
    QStringList families;
    for (const char* file :
         {"Inter-Regular.otf", "Inter-SemiBold.otf", "Inter-Bold.otf", "MaterialIcons-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
        if (id < 0) {
            logLine(QStringLiteral("⚠️ Police non chargée : ") + QLatin1String(file));
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }
    return families;
}

void applyLook() {
    loadShippedFonts();
    // The application's own texts are French and fixed; what Qt supplies itself is in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont font(QString::fromLatin1(Theme::textFont));
    font.setPixelSize(14);
    QApplication::setFont(font);
    qApp->setStyleSheet(Theme::styleSheet());
}
