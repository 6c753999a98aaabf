#include "portprobe.h"

#include "link/comport.h"
#include "link/portdirectory.h"

QList<ProbedPort> PortProbe::probe(const std::function<void(const ProbedPort&)>& each) {
    QList<ProbedPort> found;
    found.reserve(kHighestPort);
    for (int16_t n = 1; n <= kHighestPort; ++n) {
        ProbedPort p;
        p.number = n;
        if (m_directory.probedInBackground(n)) {
            p.device = m_directory.deviceName(n);
            p.inBackground = true;
            found.append(p);
            if (each) each(p);
            continue;
        }
        p.error = m_port.setCommPort(n);
        if (p.error == 0) p.error = m_port.open();
        p.device = m_directory.deviceName(n);
        if (p.error != 0) p.reason = m_port.lastFailureReason();
        // Looking the cause up costs: only for failures that are told in a message.
        if (toldInMessage(p.error)) p.detail = m_port.lastFailureDetail();
        if (m_port.isOpen()) m_port.close();
        found.append(p);
        if (each) each(p);
    }
    return found;
}

bool PortProbe::toldInMessage(int error) {
    return error != 0 && error != ComPort::PortInUse && error != ComPort::PortNotFound &&
           error != ComPort::CannotOpen;
}
