#include "ui/DialogParts.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

DialogEnd addDialogEnd(QDialog* dialog, QBoxLayout* layout, const QString& confirmText,
                       const QString& confirmName) {
    DialogEnd end;
    end.error = new QLabel(dialog);
    end.error->setObjectName(QStringLiteral("dialogError"));
    end.error->setWordWrap(true);
    end.error->setTextFormat(Qt::PlainText);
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
    end.confirm->setDefault(true);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(end.confirm, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return end;
}
