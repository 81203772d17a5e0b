#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The platform's file-open dialog for one file; tests install one that answers at once.
class FilePicker {
  public:
    virtual ~FilePicker() = default;
    // The chosen file, or nothing when the user cancels.
    virtual std::optional<QString> pickFile(QWidget* parent, const QStringList& extensions) = 0;

    static FilePicker& current();
    static void install(FilePicker* picker); // not owned; nullptr puts the dialog back
};

// The modal date picker; tests install one that answers at once.
class DatePicker {
  public:
    virtual ~DatePicker() = default;
    virtual std::optional<QDate> pickDate(QWidget* parent, const QDate& initial, const QDate& first,
                                          const QDate& last) = 0;

    static DatePicker& current();
    static void install(DatePicker* picker);
};
