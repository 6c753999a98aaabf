#include "link/portlog.h"

#include "link/trafficlog.h"

bool PortLog::switchTo(TrafficLog* log) {
    if (log == m_log) return false;
    m_log = log;
    if (m_log && m_open)
        m_log->portOpened(m_open->port, m_open->device, TrafficLog::Opened::Before);
    return true;
}

void PortLog::opened(int port, const QString& device) {
    m_open = Open{port, device};
    if (m_log) m_log->portOpened(port, device);
}

void PortLog::closed() {
    if (logging()) m_log->portClosed();
    m_open.reset();
}

void PortLog::lineFailed() {
    if (logging()) m_log->lineFailed();
}

void PortLog::sent(const QByteArray& bytes) {
    if (logging()) m_log->sent(bytes);
}

void PortLog::received(const QByteArray& bytes) {
    if (logging() && !bytes.isEmpty()) m_log->received(bytes);
}
