#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "core/Paths.h"

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

#include <gtest/gtest.h>

// Points the application's folders where a test says.
class FakeLocations final : public Locations {
  public:
    FakeLocations() { Locations::install(this); }
    ~FakeLocations() override { Locations::install(nullptr); }
    QString supportDirectory() const override { return support; }
    QString downloadsDirectory() const override { return downloads; }
    QString support;
    QString downloads;
};

// A fresh process state for each test: the support and downloads directories point into a
// temporary folder, the singletons start anew and every log line is kept in `logs`.
class TempSupportDir : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    QString supportDir() const { return m_root->filePath(QStringLiteral("support")); }
    QString downloadsDir() const { return m_root->filePath(QStringLiteral("downloads")); }
    QString rootDir() const { return m_root->path(); }
    // Starts again from a new empty folder (for tables of cases inside one test).
    void restart() {
        TearDown();
        SetUp();
    }
    QString preferencesPath() const;
    // Writes the preferences file as a user's earlier session would have left it.
    void writeStoredEntreprise(const QString& jsonText);
    // The text stored under "entreprise", read back from the file.
    QString storedEntreprise() const;
    int countLogs(const QString& line) const { return static_cast<int>(logs.count(line)); }

    QStringList logs;
    FakeLocations locations;

  private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QObject> m_logReceiver;
};

// Closes every connection and forgets every singleton (used by the fixture and by GUI tests).
void resetProcessState();
