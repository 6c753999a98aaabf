#include "checkfiles.h"

#include "link/writablepath.h"
#include "texts/texts.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

bool ReportFile::open(const QString& path) {
    const WritablePath where = writablePath(path);
    if (!where.ok()) {
        m_error = where.refusal;
        return false;
    }
    const QFileInfo info(QFile::decodeName(where.target));
    // Behind /dev/stdout (a link of the kernel's own) lies an open file, not a name to replace.
    if (!where.systemLink && (!info.exists() || info.isFile())) {
        m_file = std::make_unique<WholeFile>();
        if (!m_file->open(path)) {
            m_error = m_file->errorString();
            m_file.reset();
            return false;
        }
        return true;
    }
    if (info.isDir()) {
        m_error = texts::systemReason(EISDIR);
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
        const bool ok = m_file->write(bytes) && m_file->commit();
        if (!ok) m_error = m_file->errorString();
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
