#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The start of a form dialog: modal, deleted once closed, `heading` at its top (plain text, wrapped).
// Gives the layout its fields go in.
QVBoxLayout* startDialog(QDialog* dialog, const QString& objectName, const QString& windowTitle,
                         const QString& heading, int minimumWidth);

// The end of a form dialog: where its error shows (hidden until there is one), then "Annuler" and the
// confirm button in the platform's order (Windows: confirm first; Linux desktops: cancel first).
// "Annuler" rejects the dialog; the confirm button's click is the caller's.
struct DialogEnd {
    QLabel* error = nullptr;
    QPushButton* confirm = nullptr;
};
DialogEnd addDialogEnd(QDialog* dialog, QBoxLayout* layout, const QString& confirmText,
                       const QString& confirmName);
