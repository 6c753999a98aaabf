#include "link/commnotifier.h"

#include "link/codepage.h"
#include "link/comport.h"

#include <limits>

CommNotifier::CommNotifier(QObject* context, std::function<void()> raise,
                           std::function<bool()> waiting)
    : m_context(context), m_raise(std::move(raise)), m_waiting(std::move(waiting)) {}

void CommNotifier::notify() {
    if (m_failed) m_failureTold = true;
    m_unannounced = false;
    const quint64 readBefore = m_charactersRead;
    ++m_depth;
    m_raise();
    --m_depth;
    if (m_depth > 0) return;
    if (m_charactersRead != readBefore && pending()) notifyLater();
}

void CommNotifier::came() {
    m_unannounced = true;
    notifyLater();
}

void CommNotifier::fail(QByteArray received) {
    if (m_failed) return;
    m_failed = true;
    m_failureTold = false;
    m_held = std::move(received);
    notifyLater();
}

void CommNotifier::reset() {
    m_failed = false;
    m_failureTold = false;
    m_unannounced = false;
    m_held.clear();
}

void CommNotifier::notifyLater() {
    if (m_posted) return;
    m_posted = true;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_posted = false;
            // Characters left over wait for a running handler, which reads them itself.
            const bool failure = m_failed && !m_failureTold;
            if (failure || (pending() && (m_unannounced || m_depth == 0))) notify();
        },
        Qt::QueuedConnection);
}

int CommNotifier::readHeld(QString& ch) {
    ch.clear();
    if (m_held.isEmpty()) return ComPort::DeviceFailed;
    ch = fromCp1252(m_held.left(1));
    m_held.remove(0, 1);
    ++m_charactersRead;
    return ComPort::NoError;
}

int CommNotifier::heldCount(int16_t& count) const {
    count = 0;
    if (m_held.isEmpty()) return ComPort::DeviceFailed;
    count = static_cast<int16_t>(
        std::min<qsizetype>(m_held.size(), std::numeric_limits<int16_t>::max()));
    return ComPort::NoError;
}
