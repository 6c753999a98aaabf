#include "link/devicesurvey.h"

#include "link/netaddress.h"
#include "link/portmap.h"
#include "texts/texts.h"

#include <QSet>

QList<SurveyedDevice> surveyDevices(const PortMap& map, const SystemFacts& system,
                                    const OpenRecord& opened) {
    const QMap<QString, SystemFacts::SerialPort> serialPorts = system.serialPorts();
    const QMap<QString, QString> byId = system.byIdNames();
    QList<SurveyedDevice> out;
    QSet<QString> seen; // canonical paths

    auto add = [&](int port, SurveyedDevice::Numbering numbering, const QString& path) {
        SurveyedDevice d;
        d.port = port;
        d.numbering = numbering;
        d.path = path;
        const QString canonical = system.file(path).canonical;
        const QString key = canonical.isEmpty() ? path : canonical;
        seen.insert(key);
        d.byId = byId.value(key);
        if (const auto info = serialPorts.constFind(key); info != serialPorts.cend()) {
            d.description = info->description;
            d.manufacturer = info->manufacturer;
            d.vendorId = info->vendorId;
            d.productId = info->productId;
            d.serialNumber = info->serialNumber;
        }
        if (!canonical.isEmpty()) d.driver = system.driver(canonical);
        d.pseudoTerminal = key.startsWith(QLatin1String("/dev/pts/"));
        d.diagnosis = DeviceDiagnosis::of(path, system, opened);
        out.append(d);
    };

    // A port behind the network: nothing to ask the system about.
    auto addNetwork = [&](int port, const QString& address) {
        SurveyedDevice d;
        d.port = port;
        d.path = address;
        d.network = true;
        if (const std::optional<NetAddress> parsed = NetAddress::parse(address))
            d.description = texts::netDescription(parsed->kind == NetAddress::Kind::Rfc2217);
        d.diagnosis = DeviceDiagnosis::ofNetwork(address, opened);
        out.append(d);
    };

    const QStringList& numbered = map.devices();
    for (qsizetype i = 0; i < numbered.size(); ++i) {
        if (NetAddress::looksLikeOne(numbered.at(i)))
            addNetwork(int(i + 1), numbered.at(i));
        else
            add(int(i + 1), SurveyedDevice::Numbering::Numbered, numbered.at(i));
    }
    auto unseen = [&](const QString& path) {
        const QString canonical = system.file(path).canonical;
        return !seen.contains(canonical.isEmpty() ? path : canonical);
    };
    const auto leftOut = map.includesSystemDevices() ? SurveyedDevice::Numbering::CameLater
                                                     : SurveyedDevice::Numbering::NoSystemPorts;
    for (const QString& path : system.serialDevices())
        if (unseen(path)) add(0, leftOut, path);
    for (auto it = serialPorts.cbegin(); it != serialPorts.cend(); ++it)
        if (unseen(it.key())) add(0, SurveyedDevice::Numbering::UnknownKind, it.key());
    return out;
}
