#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The platform's file-open dialog for one file; tests install one that answers at once.
class FilePicker {
  public:
    virtual ~FilePicker() = default;
    // The chosen file, or nothing when the user cancels; the dialog opens in `folder` (the
    // platform's choice when empty).
    virtual std::optional<QString> pickFile(QWidget* parent, const QStringList& extensions,
                                            const QString& folder) = 0;

    static FilePicker& current();
    static void install(FilePicker* picker); // not owned; nullptr puts the dialog back
};

// The modal date picker; tests install one that answers at once.
class DatePicker {
  public:
    virtual ~DatePicker() = default;
    // `prompt` says above the calendar what the date is for.
    virtual std::optional<QDate> pickDate(QWidget* parent, const QString& prompt, const QDate& initial,
                                          const QDate& first, const QDate& last) = 0;

    static DatePicker& current();
    static void install(DatePicker* picker);
};

// The question asked before an action that replaces or removes something, and the warning that
// must be read; tests install one that answers at once.
class Confirmation {
  public:
    virtual ~Confirmation() = default;
    // Whether the user chose `confirmText` (Escape and "Annuler" say no).
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text,
                         const QString& confirmText) = 0;
    // Which of `choices` the user took, the first being the default (Enter); nothing on Escape or
    // "Annuler".
    virtual std::optional<int> choose(QWidget* parent, const QString& title, const QString& text,
                                      const QStringList& choices) = 0;
    // Which entry of a list the user took with `confirmText` (or Enter, or a double click), the
    // first being the current one; nothing on Escape or "Annuler". For choices too many or too
    // long for a row of buttons.
    virtual std::optional<int> chooseFromList(QWidget* parent, const QString& title, const QString& text,
                                              const QStringList& choices, const QString& confirmText) = 0;
    // A warning the user must have read before going on (one button, "OK").
    virtual void tell(QWidget* parent, const QString& title, const QString& text) = 0;
    // Asks, without holding the window up, whether to remove what `text` names: "Confirmer" (the
    // default) calls `confirmed` once with the question, which stays on screen until `confirmed`
    // closes it (a second click meanwhile does nothing); "Annuler" and Escape close it.
    virtual void askToRemove(QWidget* parent, const QString& text,
                             std::function<void(QPointer<QWidget> question)> confirmed);

    static Confirmation& current();
    static void install(Confirmation* confirmation);
};
