/*
 * Builds the top and bottom of a form dialog around the caller's fields. startDialog() comes first
 * and returns the layout; the fields go in it, and the same layout is then passed to
 * addDialogEnd(), which appends the error line and the buttons below them.
 */
#include "ui/DialogParts.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout* startDialog(QDialog* dialog, const QString& objectName, const QString& windowTitle,
                         const QString& heading, int minimumWidth) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(windowTitle);
    dialog->setModal(true);
    // The dialog must therefore be created with new, and neither it nor the labels and buttons
    // made here may be used once it has closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(minimumWidth);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(12);
    auto* title = new QLabel(heading, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);
    return layout;
}

DialogEnd addDialogEnd(QDialog* dialog, QBoxLayout* layout, const QString& confirmText,
                       const QString& confirmName) {
    DialogEnd end;
    end.error = new QLabel(dialog);
    end.error->setObjectName(QStringLiteral("dialogError"));
    end.error->setWordWrap(true);
    end.error->setTextFormat(Qt::PlainText);
    // A hidden widget takes no room in the layout, so no gap shows until there is an error.
    end.error->hide();
    layout->addWidget(end.error);
    auto* buttons = new QDialogButtonBox(dialog);
    // Buttons made and styled first, then handed to the box (a box polishes what it makes).
    auto* cancel = new QPushButton(QCoreApplication::translate("DialogParts", "Annuler"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    end.confirm = new QPushButton(confirmText, dialog);
    end.confirm->setObjectName(confirmName);
    end.confirm->setProperty("raised", true);
    // Enter in a one-line field presses this button.
    end.confirm->setDefault(true);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(end.confirm, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    // Only cancel is connected: a click on confirm leaves the dialog open until the caller accepts
    // it, which lets a failure show in the error line.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return end;
}
