#include "ui/Pickers.h"

#include "core/Language.h"
#include "model/AmountFormat.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Runs `look` on the modal dialog `open` shows, then closes it if `look` did not.
void inspectModalDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& look) {
    bool seen = false;
    // Queued before open(), which returns only once the dialog has closed: the zero timer fires
    // from the dialog's own event loop, when it is already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, so `seen` stays false and the check after
        // open() fails too.
        ASSERT_NE(dialog, nullptr);
        seen = true;
        look(*dialog);
        // A look that accepted the dialog, as Enter does in the list test, has already hidden it.
        // Any other must be rejected here, or open() would go on waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    open();
    EXPECT_TRUE(seen);
}

// Hidden buttons are left out, and the ampersand that marks a keyboard shortcut is removed:
// "&Ouvrir" compares as "Ouvrir".
QStringList buttonTexts(const QWidget& dialog) {
    QStringList texts;
    for (const auto* box : dialog.findChildren<QDialogButtonBox*>())
        for (const auto* button : box->buttons())
            if (button->isVisible())
                texts << button->text().remove(QLatin1Char('&'));
    return texts;
}
} // namespace

TEST(PickersTest, TheWindowSpeaksEnglishOnlyOnAnEnglishSystem) {
    const struct {
        QLocale system;
        UiLanguage expected;
    } cases[] = {
        {QLocale(QLocale::French, QLocale::France), UiLanguage::French},
        {QLocale(QLocale::French, QLocale::Canada), UiLanguage::French},
        {QLocale(QLocale::English, QLocale::UnitedStates), UiLanguage::English},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), UiLanguage::English},
        {QLocale(QLocale::German, QLocale::Germany), UiLanguage::French},
        {QLocale::c(), UiLanguage::French},
    };
    // The language decides and the country does not: Canada's French stays French, both English
    // locales give English, and German and the C locale fall back to French.
    for (const auto& c : cases)
        EXPECT_EQ(uiLanguageFor(c.system), c.expected) << c.system.name().toStdString();
}

TEST(PickersTest, TheCalendarAndTheFileDialogAreFrench) {
    // The tests run in French, as the program does on a French system.
    EXPECT_EQ(QLocale().firstDayOfWeek(), Qt::Monday);
    inspectModalDialog(
        [] {
            DatePicker::current().pickDate(nullptr, QStringLiteral("Date de la ligne"), QDate(2026, 12, 16),
                                           QDate(2020, 1, 1), QDate(2026, 12, 31));
        },
        [](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choisir une date"));
            auto* calendar = dialog.findChild<QCalendarWidget*>();
            ASSERT_NE(calendar, nullptr);
            EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
            auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(month->text(), QStringLiteral("décembre"));
            EXPECT_EQ(buttonTexts(dialog), (QStringList{QStringLiteral("OK"), QStringLiteral("Annuler")}));
        });
    // The file dialog names what it opens: a shop's database for a restore, a table for the import,
    // a server's certificate authority.
    const std::pair<QStringList, QString> files[] = {
        {{"db", "sqlite"}, "Bases SQLite (*.db *.sqlite)"},
        {{"csv", "txt"}, "Tableaux CSV (*.csv *.txt)"},
        {{"crt", "pem", "cer"}, "Certificats (*.crt *.pem *.cer)"},
    };
    for (const auto& file : files)
        inspectModalDialog([&] { FilePicker::current().pickFile(nullptr, file.first, QString()); },
                           [&](QDialog& dialog) {
                               auto* picker = qobject_cast<QFileDialog*>(&dialog);
                               ASSERT_NE(picker, nullptr);
                               EXPECT_EQ(picker->nameFilters(), QStringList(file.second));
                               EXPECT_EQ(buttonTexts(dialog),
                                         (QStringList{QStringLiteral("Ouvrir"), QStringLiteral("Annuler")}));
                           });
}

TEST(PickersTest, AListOfChoicesIsWalkedWithTheArrowsAndTakenWithEnter) {
    std::optional<int> chosen;
    inspectModalDialog(
        [&] {
            chosen = Confirmation::current().chooseFromList(
                nullptr, QStringLiteral("Restaurer"), QStringLiteral("Depuis :"),
                {QStringLiteral("Copie du 17/05/2024 à 08:30 — 2 lignes"), QStringLiteral("Autre fichier…")},
                QStringLiteral("Choisir"));
        },
        [](QDialog& dialog) {
            EXPECT_EQ(buttonTexts(dialog),
                      (QStringList{QStringLiteral("Choisir"), QStringLiteral("Annuler")}));
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("choiceList"));
            ASSERT_NE(list, nullptr);
            // No widget at all may have the focus when the platform activates no window; what is
            // refused is the focus on some other widget.
            EXPECT_TRUE(list->hasFocus() || QApplication::focusWidget() == nullptr);
            // Down goes from row 0 to row 1 and Enter accepts, so the answer is 1, the index of
            // the second choice.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
    EXPECT_EQ(chosen, 1);
}

TEST(PickersTest, OnAnEnglishSystemTheProgramsOwnTextsAreEnglish) {
    // Every English value is read first and compared only once French is back, so no check runs
    // while the process is in English.
    installUiLanguage(UiLanguage::English);
    const QString tab = QCoreApplication::translate("ShopScreen", "Ventes");
    const QString cancel = QCoreApplication::translate("Pickers", "Annuler");
    // English is the source text in Qt's own context, so this reads "Cancel" unless a French
    // translation of Qt is still installed.
    const QString qtCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    const Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek();
    const QString englishAmount = formatAmount(1205.8);
    const QString englishPlaceholder = QCoreApplication::translate("EntryPanel", "jj/mm/aaaa");
    installUiLanguage(UiLanguage::French); // as the other tests run
    EXPECT_EQ(englishAmount, QStringLiteral("1,205.8"));
    // French groups thousands with U+202F, a narrow no-break space, and marks decimals with a
    // comma.
    EXPECT_EQ(formatAmount(1205.8), QString::fromUtf8("1\u202f205,8"));
    EXPECT_EQ(englishPlaceholder, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(tab, QStringLiteral("Sales"));
    EXPECT_EQ(cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(qtCancel, QStringLiteral("Cancel"));
    EXPECT_EQ(firstDay, QLocale(QLocale::English, QLocale::UnitedStates).firstDayOfWeek());
    // French is the source text here, so getting "Ventes" back shows that the English translation
    // no longer answers.
    EXPECT_EQ(QCoreApplication::translate("ShopScreen", "Ventes"), QStringLiteral("Ventes"));
}
