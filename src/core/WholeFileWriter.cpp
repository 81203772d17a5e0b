/*
 * Writes through a QSaveFile, so the bytes go to a temporary file that takes the target's name
 * only at commit. The order is open, restrictToOwner if wanted, any number of writes, then commit;
 * writeAll runs the whole sequence. A step that fails goes through fail, which keeps the first
 * error text and cancels the writing, and the steps after open then refuse to run.
 */
#include "core/WholeFileWriter.h"

#include "core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

WholeFileWriter::WholeFileWriter(QString path) : m_path(std::move(path)), m_file(m_path) {}

WholeFileWriter::~WholeFileWriter() {
    if (m_file.isOpen())
        m_file.cancelWriting(); // never committed: the temporary file goes
}

bool WholeFileWriter::fail() {
    // Read before anything else, as the calls below may overwrite errno.
    const int systemError = errno;
    if (m_error.isEmpty()) {
        QString reason = m_file.errorString();
        // A failure past the free space is a full disk, whatever the system called it.
        const QStorageInfo storage(QFileInfo(m_path).absolutePath());
        // m_written already includes the block that failed. With 1,000,000 bytes handed over, less
        // than 1,065,536 free counts as a full disk.
        const bool full = storage.isValid() && storage.bytesAvailable() >= 0 &&
                          storage.bytesAvailable() < m_written + qint64{64} * 1024;
        m_error = failureText(m_path, reason, full ? ENOSPC : systemError);
    }
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

QString WholeFileWriter::failureText(const QString& path, const QString& reason, int systemError) {
    // A file too large for the system and a used-up quota read as a full disk too; EDQUOT is not
    // defined on every platform.
    if (systemError == ENOSPC || systemError == EFBIG
#ifdef EDQUOT
        || systemError == EDQUOT
#endif
    )
        return QCoreApplication::translate("WholeFileWriter", "Espace disque insuffisant : ") +
               Paths::shown(path);
    return QCoreApplication::translate("WholeFileWriter", "écriture impossible de ") + Paths::shown(path) +
           QStringLiteral(" (") + reason + QLatin1Char(')');
}

bool WholeFileWriter::open() {
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()) || !m_file.open(QIODevice::WriteOnly))
        return fail();
    return true;
}

bool WholeFileWriter::write(const QByteArray& bytes) {
    if (!m_error.isEmpty() || !m_file.isOpen())
        return false;
    errno = 0;
    // Counted before the write, so that fail compares the free space with what was asked for, not
    // just what went through.
    m_written += bytes.size();
    if (m_file.write(bytes) != bytes.size())
        return fail();
    return true;
}

bool WholeFileWriter::restrictToOwner() {
    if (!m_error.isEmpty() || !m_file.isOpen())
        return false;
    // Acts on the temporary file, so the mode is in place before the file gets its final name.
    if (!m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    return true;
}

bool WholeFileWriter::commit() {
    if (!m_error.isEmpty() || !m_file.isOpen())
        return false;
    errno = 0;
    // QSaveFile::commit renames even when the last buffered bytes could not be written: the flush
    // is checked first.
    if (!m_file.flush())
        return fail();
    if (!m_file.commit())
        return fail();
    return true;
}

QString WholeFileWriter::writeAll(const QString& path, const QByteArray& bytes, Access access) {
    WholeFileWriter writer(path);
    // The chain stops at the first failure. The mode is narrowed before the first byte is written,
    // so owner-only content is never in a file with a wider one.
    if (writer.open() && (access == Access::Shared || writer.restrictToOwner()) && writer.write(bytes) &&
        writer.commit())
        return {};
    return writer.error();
}
