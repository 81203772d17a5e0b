#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;

// The end of a form dialog: where its error shows (hidden until there is one), then "Annuler" and the
// confirm button in the platform's order (Windows: confirm first; Linux desktops: cancel first).
// "Annuler" rejects the dialog; the confirm button's click is the caller's.
struct DialogEnd {
    QLabel* error = nullptr;
    QPushButton* confirm = nullptr;
};
DialogEnd addDialogEnd(QDialog* dialog, QBoxLayout* layout, const QString& confirmText,
                       const QString& confirmName);
