#include "link/devicesurvey.h"

#include "link/portkinds.h"
#include "link/portmap.h"

#include <QSet>

QList<SurveyedDevice> surveyDevices(const PortMap& map, const PortKinds& kinds,
                                    const SystemFacts& system, const OpenRecord& opened) {
    const QMap<QString, SystemFacts::SerialPort> serialPorts = system.serialPorts();
    const QMap<QString, QString> byId = system.byIdNames();
    QList<SurveyedDevice> out;
    QSet<QString> seen; // canonical paths

    // A device the system lists, with what the system says of it; kind tells its state, where
    // it has a number.
    auto add = [&](int port, SurveyedDevice::Numbering numbering, const QString& path,
                   const PortKind* kind) {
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
        d.diagnosis =
            kind ? kind->diagnose(path, opened) : DeviceDiagnosis::of(path, system, opened);
        out.append(d);
    };

    // A port of a kind that knows it by itself: nothing to ask the system about.
    auto addOther = [&](int port, const QString& name, const PortKind& kind) {
        SurveyedDevice d;
        d.port = port;
        d.path = name;
        d.listedUntilFoundUnusable = kind.listedUntilFoundUnusable();
        d.description = kind.describe({name}).value(0);
        d.diagnosis = kind.diagnose(name, opened);
        out.append(d);
    };

    const QStringList& numbered = map.devices();
    for (qsizetype i = 0; i < numbered.size(); ++i) {
        const QString& name = numbered.at(i);
        const PortKind& kind = kinds.of(name);
        if (kind.systemDevices())
            add(int(i + 1), SurveyedDevice::Numbering::Numbered, name, &kind);
        else
            addOther(int(i + 1), name, kind);
    }
    auto unseen = [&](const QString& path) {
        const QString canonical = system.file(path).canonical;
        return !seen.contains(canonical.isEmpty() ? path : canonical);
    };
    const auto leftOut = map.includesSystemDevices() ? SurveyedDevice::Numbering::CameLater
                                                     : SurveyedDevice::Numbering::NoSystemPorts;
    for (const QString& path : system.serialDevices())
        if (unseen(path)) add(0, leftOut, path, nullptr);
    for (auto it = serialPorts.cbegin(); it != serialPorts.cend(); ++it)
        if (unseen(it.key())) add(0, SurveyedDevice::Numbering::UnknownKind, it.key(), nullptr);
    return out;
}
