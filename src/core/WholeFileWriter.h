#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes a file in full or not at all. Every write, the final flush and the rename are checked
// (a buffered write that fails only when flushed is caught too), and on any failure the former
// file stays as it was and nothing of the new one is left. The failure reads in French, a full
// disk as "Espace disque insuffisant : <file>".
class WholeFileWriter final {
  public:
    explicit WholeFileWriter(QString path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Each returns false once anything has failed; error() then says why.
    bool open();
    bool write(const QByteArray& bytes);
    // Only the owner may read and write the file (a file holding a secret); after open().
    bool restrictToOwner();
    bool commit();
    QString error() const { return m_error; }

    // Who may read the file written: the system's default, or its owner alone (0600, kept when the
    // file replaces another).
    enum class Access { Shared, OwnerOnly };
    // The whole of `bytes` as the file at `path`; gives the error text, empty on success.
    static QString writeAll(const QString& path, const QByteArray& bytes, Access access = Access::Shared);
    // The text of a write that failed on `path`: a full disk said so, anything else with the
    // system's reason.
    static QString failureText(const QString& path, const QString& reason, int systemError);

  private:
    bool fail();

    QString m_path;
    QSaveFile m_file;
    QString m_error;
    qint64 m_written = 0;
};
