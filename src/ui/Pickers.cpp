#include "ui/Pickers.h"

#include "core/Replaceable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
class DialogFilePicker final : public FilePicker {
  public:
    std::optional<QString> pickFile(QWidget* parent, const QStringList& extensions,
                                    const QString& folder) override {
        QStringList patterns;
        for (const QString& extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        // The filter names what the files are: a table of lines for the import, a shop's database
        // for a restore, a server's certificate authority.
        const QString kind = extensions.contains(QStringLiteral("csv"))
                                 ? QCoreApplication::translate("Pickers", "Tableaux CSV (%1)")
                             : extensions.contains(QStringLiteral("crt"))
                                 ? QCoreApplication::translate("Pickers", "Certificats (%1)")
                                 : QCoreApplication::translate("Pickers", "Bases SQLite (%1)");
        const QString path = QFileDialog::getOpenFileName(parent, QString(), folder,
                                                          kind.arg(patterns.join(QLatin1Char(' '))));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

class CalendarDatePicker final : public DatePicker {
  public:
    std::optional<QDate> pickDate(QWidget* parent, const QString& prompt, const QDate& initial,
                                  const QDate& first, const QDate& last) override {
        // The dialog is on the stack and owns the widgets made below, so they all go when the
        // method returns, whichever way it ends.
        QDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("datePickerDialog"));
        dialog.setWindowTitle(QCoreApplication::translate("Pickers", "Choisir une date"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* heading = new QLabel(prompt, &dialog);
        heading->setObjectName(QStringLiteral("datePickerPrompt"));
        heading->setWordWrap(true);
        layout->addWidget(heading);
        auto* calendar = new QCalendarWidget(&dialog);
        calendar->setObjectName(QStringLiteral("calendar"));
        // The calendar keeps its selection between these two bounds: with first on 10 March, an
        // initial date of 3 March opens on 10 March.
        calendar->setMinimumDate(first);
        calendar->setMaximumDate(last);
        calendar->setSelectedDate(initial);
        calendar->setGridVisible(false);
        layout->addWidget(calendar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // activated comes from Enter or a double click on a day, which takes the date without
        // going through the OK button.
        QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // Accepting only hides the dialog, so the calendar can still be read here.
        return calendar->selectedDate();
    }
};

class MessageBoxConfirmation final : public Confirmation {
  public:
    bool confirm(QWidget* parent, const QString& title, const QString& text,
                 const QString& confirmText) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        box.setObjectName(QStringLiteral("confirmationBox"));
        // Left to itself, Qt guesses the format, and a text that contains something like <b> would
        // be shown as markup instead of as written.
        box.setTextFormat(Qt::PlainText);
        QPushButton* yes = box.addButton(confirmText, QMessageBox::AcceptRole);
        QPushButton* no =
            box.addButton(QCoreApplication::translate("Pickers", "Annuler"), QMessageBox::RejectRole);
        // Cancel is the default as well as the Escape button, so pressing Enter as soon as the box
        // appears refuses the action.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        // The value exec() returns is of no use for buttons added with their own text, so the
        // clicked button itself is compared.
        return box.clickedButton() == yes;
    }
    std::optional<int> choose(QWidget* parent, const QString& title, const QString& text,
                              const QStringList& choices) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        box.setObjectName(QStringLiteral("choiceBox"));
        box.setTextFormat(Qt::PlainText);
        // Kept in the order of choices, because the box may lay its buttons out in another order
        // on each platform. The position here is the answer: with choices A, B and C, a click on B
        // returns 1.
        std::vector<QPushButton*> buttons;
        for (const QString& choice : choices)
            buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
        QPushButton* cancel =
            box.addButton(QCoreApplication::translate("Pickers", "Annuler"), QMessageBox::RejectRole);
        // front() on an empty vector is undefined. Without choices the box has just its cancel
        // button, and the result is nullopt.
        if (!buttons.empty())
            box.setDefaultButton(buttons.front());
        box.setEscapeButton(cancel);
        box.exec();
        // The cancel button isn't in the vector, so choosing it or pressing Escape matches nothing
        // and falls through to nullopt.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                return static_cast<int>(i);
        return std::nullopt;
    }
    std::optional<int> chooseFromList(QWidget* parent, const QString& title, const QString& text,
                                      const QStringList& choices, const QString& confirmText) override {
        QDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("choiceListDialog"));
        dialog.setWindowTitle(title);
        dialog.setMinimumWidth(420);
        auto* layout = new QVBoxLayout(&dialog);
        auto* heading = new QLabel(text, &dialog);
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        layout->addWidget(heading);
        auto* list = new QListWidget(&dialog);
        list->setObjectName(QStringLiteral("choiceList"));
        list->addItems(choices);
        // When choices is empty there is no row 0 and the current row stays at -1, which the test
        // after exec() turns into nullopt even if the dialog was accepted.
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(&dialog);
        auto* cancel = buttons->addButton(QCoreApplication::translate("Pickers", "Annuler"),
                                          QDialogButtonBox::RejectRole);
        auto* take = buttons->addButton(confirmText, QDialogButtonBox::AcceptRole);
        take->setDefault(true);
        // A push button in a dialog normally becomes the default when it gets the focus. Turning
        // that off for cancel leaves the default with the confirming button.
        cancel->setAutoDefault(false);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
        // With the focus in the list, the arrow keys move the choice straight away.
        list->setFocus();
        if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
            return std::nullopt;
        return list->currentRow();
    }
    void tell(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("warningBox"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};
} // namespace

FilePicker& FilePicker::current() {
    // A local static is built on the first call and lasts until the program ends, so a reference
    // to it stays valid between calls.
    static DialogFilePicker dialog;
    return Replaceable<FilePicker>::current(dialog);
}
void FilePicker::install(FilePicker* picker) {
    Replaceable<FilePicker>::install(picker);
}

DatePicker& DatePicker::current() {
    static CalendarDatePicker calendar;
    return Replaceable<DatePicker>::current(calendar);
}
void DatePicker::install(DatePicker* picker) {
    Replaceable<DatePicker>::install(picker);
}

// Builds the dialog, connects its buttons and returns while it is still open; nothing after the
// call may assume an answer. The callback is moved into the confirm button's connection and lives
// as long as that does.
void Confirmation::askToRemove(QWidget* parent, const QString& text,
                               std::function<void(QPointer<QWidget> question)> confirmed) {
    // On the heap because the dialog outlives this call. WA_DeleteOnClose below deletes it once it
    // is accepted, rejected or closed.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDeleteDialog"));
    dialog->setWindowTitle(QCoreApplication::translate("Pickers", "Confirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 12);
    auto* title = new QLabel(QCoreApplication::translate("Pickers", "Confirmation"), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    // A long text scrolls inside this area instead of making the dialog so tall that its buttons
    // leave the screen.
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* message = new QLabel(text, scroll);
    message->setObjectName(QStringLiteral("confirmDeleteText"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    scroll->setWidget(message);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = new QPushButton(QCoreApplication::translate("Pickers", "Annuler"), dialog);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    cancel->setFlat(true);
    auto* confirm = new QPushButton(QCoreApplication::translate("Pickers", "Confirmer"), dialog);
    confirm->setObjectName(QStringLiteral("confirmDeleteButton"));
    confirm->setFlat(true);
    confirm->setDefault(true);
    // The roles let the platform order the buttons. The box's accepted signal is left unconnected,
    // so confirming doesn't close the dialog by itself.
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The focus goes back where it was (the list's row), never to the window's first button.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [before = QPointer<QWidget>(QApplication::focusWidget())] {
                         // The widget was noted before open() moved the focus. The pointer is null
                         // if it was deleted meanwhile, for instance because the removal rebuilt
                         // the list, and a hidden widget couldn't take the focus now.
                         if (before && before->isVisible()) {
                             // The window is activated first, since a widget has the keyboard only
                             // while its window is the active one.
                             before->activateWindow();
                             before->setFocus(Qt::OtherFocusReason);
                         }
                     });
    QObject::connect(confirm, &QPushButton::clicked, dialog,
                     [dialog, confirm, confirmed = std::move(confirmed)] {
                         if (!confirm->isEnabled())
                             return;
                         // Disabled before the call, so that a click arriving while the callback's
                         // work is still going on can't start it twice. Nothing here enables it
                         // again.
                         confirm->setEnabled(false);
                         // Cancel still works during the callback's work and deletes the dialog;
                         // the QPointer then reads null, so the callback must test it before use
                         // if it waits for anything.
                         confirmed(QPointer<QWidget>(dialog));
                     });
    dialog->open();
}

Confirmation& Confirmation::current() {
    static MessageBoxConfirmation box;
    return Replaceable<Confirmation>::current(box);
}
void Confirmation::install(Confirmation* confirmation) {
    Replaceable<Confirmation>::install(confirmation);
}
