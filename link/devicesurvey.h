#pragma once

#include "link/devicediagnosis.h"
#include "link/systemfacts.h"

#include <QList>
#include <QString>

class PortKinds;
class PortMap;

// One serial device (or a port of another kind) as the overview shows it: its number in the
// port list, what the system or its kind knows of it, and whether it can be used.
struct SurveyedDevice {
    enum class Numbering {
        Numbered,      // it has a port number
        NoSystemPorts, // a system device, left out by the option to list only the given ones
        CameLater,     // a system device that appeared after the numbering was made
        UnknownKind,   // the system calls it serial, but it is of no kind the list numbers
    };
    int port = 0; // 0 unless numbered
    Numbering numbering = Numbering::Numbered;
    QString path;
    QString byId;
    QString description;
    QString manufacturer;
    int vendorId = -1; // -1: not known
    int productId = -1;
    QString serialNumber;
    QString driver;
    bool pseudoTerminal = false;
    // Listed at once while a probe finds out: it leaves the list when the probe finds it
    // missing or of no use.
    bool listedUntilFoundUnusable = false;
    DeviceDiagnosis diagnosis;
};

// Every port of the port map, in its numbering, then the system's serial devices it has no
// number for. Each port's kind tells its state (see PortKind::diagnose), looking at it afresh
// and opening nothing.
QList<SurveyedDevice> surveyDevices(const PortMap& map, const PortKinds& kinds,
                                    const SystemFacts& system, const OpenRecord& opened);
