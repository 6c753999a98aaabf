#include "link/serialkind.h"

#include "link/devicewatch.h"
#include "link/portmap.h"

SerialKind::SerialKind(const PortMap& map, OpenRecord& record, const SystemFacts* facts)
    : m_facts(facts ? facts : &m_systemFacts), m_port(map, m_facts) {
    m_port.recordOpensIn(record);
}

bool SerialKind::takes(const QString& name) const {
    Q_UNUSED(name);
    return true;
}

QStringList SerialKind::describe(const QStringList& names) const {
    // The system's port list is slow to read (tens of milliseconds, whatever is asked of it):
    // read it once for all.
    const QMap<QString, SystemFacts::SerialPort> known = m_facts->serialPorts();
    QStringList out;
    for (const QString& path : names) {
        const QString canonical = path.isEmpty() ? QString() : m_facts->file(path).canonical;
        const SystemFacts::SerialPort info = known.value(canonical);
        QStringList parts;
        if (!canonical.isEmpty()) {
            if (!info.description.isEmpty()) parts << info.description;
            if (!info.manufacturer.isEmpty()) parts << info.manufacturer;
        }
        out << parts.join(QStringLiteral(", "));
    }
    return out;
}

DeviceDiagnosis SerialKind::diagnose(const QString& name, const OpenRecord& opened) const {
    return DeviceDiagnosis::of(name, *m_facts, opened);
}

std::unique_ptr<PortReturn> SerialKind::watchReturn(int16_t port) {
#ifdef Q_OS_WIN
    // A COM port is no file whose coming and going the system tells.
    Q_UNUSED(port);
    return nullptr;
#else
    const QString path = m_port.deviceName(port);
    if (path.isEmpty()) return nullptr;
    return std::make_unique<DeviceWatch>(DeviceWatch::Device{path, m_port.openedSerialNumber(path)},
                                         *m_facts);
#endif
}
