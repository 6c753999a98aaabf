#include "portprobe.h"

#include "link/comport.h"

QList<ProbedPort> PortProbe::probe() {
    QList<ProbedPort> found;
    found.reserve(kHighestPort);
    for (int16_t n = 1; n <= kHighestPort; ++n) {
        ProbedPort p;
        p.number = n;
        p.error = m_port.setCommPort(n);
        if (p.error == 0) p.error = m_port.open();
        p.device = m_port.deviceName(n);
        if (p.error == 0 || p.error == ComPort::PortInUse)
            p.description = m_port.deviceDescription(n);
        if (p.error != 0) p.reason = m_port.lastFailureReason();
        if (m_port.isOpen()) m_port.close();
        found.append(p);
    }
    return found;
}
