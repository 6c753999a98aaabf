#include "checkfiles.h"

#include <QFileInfo>

bool ReportFile::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isFile()) {
        m_file = std::make_unique<QSaveFile>(path);
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_error = m_file->errorString();
            m_file.reset();
            return false;
        }
        return true;
    }
    if (info.isDir()) {
        m_error = QStringLiteral("it is a folder");
        return false;
    }
    m_writer = std::make_unique<LineWriter>();
    if (!m_writer->open(path)) {
        m_error = m_writer->errorString();
        m_writer.reset();
        return false;
    }
    return true;
}

bool ReportFile::write(const QByteArray& bytes) {
    if (m_file) {
        const bool ok = m_file->write(bytes) == bytes.size() && m_file->commit();
        if (!ok) {
            m_error = m_file->errorString();
            m_file->cancelWriting();
        }
        m_file.reset();
        return ok;
    }
    if (m_writer) {
        bool ok = m_writer->write(bytes);
        m_writer->close();
        ok = ok && !m_writer->failed();
        if (!ok) m_error = m_writer->errorString();
        m_writer.reset();
        return ok;
    }
    return false;
}
