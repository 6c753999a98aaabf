#pragma once

#include "link/devicediagnosis.h"
#include "link/systemfacts.h"

#include <QList>
#include <QString>

class PortMap;

// One serial device (or port behind the network) as the overview shows it: its number in the
// port list, what the system knows of it, and whether it can be used.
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
    bool network = false; // a port behind the network; path its address
    DeviceDiagnosis diagnosis;
};

// Every device of the port map, in its numbering, then the system's serial devices it has
// no number for. Looks at each device afresh and opens none (see DeviceDiagnosis::of); a port
// behind the network is told from what the last connection to it found.
QList<SurveyedDevice> surveyDevices(const PortMap& map, const SystemFacts& system,
                                    const OpenRecord& opened);
