#include "db/InsertProgress.h"

#include <QCoreApplication>

void InsertProgress::reached(std::size_t done, std::size_t total) {
    if (m_cancelled)
        throw InsertCancelled();
    if (!m_told || (done < m_nextTold && done < total))
        return;
    m_nextTold = done + std::max<std::size_t>(total / 100, 1);
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [told = m_told, done, total] { told(done, total); }, Qt::QueuedConnection);
}
