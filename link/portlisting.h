#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class ComPort;
class MessageBoxes;
class PortDirectory;

// A port the port list offers: probing opened it, or found it held by another program; or a
// port behind the network, which it offers at once while a probe in the background finds out.
struct ListedPort {
    int16_t number = 0;
    QString device;
    QString held;         // why it is held; empty when it opened
    bool probing = false; // its probe runs in the background
};

// What probing every port gives the port list: the ports it offers, in order, and the devices
// it leaves out, each with the reason. A failure the list does not explain by itself is told
// in a message as probing meets it, before the next port is tried. The ports behind the network
// are listed, each as given, and left to PortDirectory::probeInBackground().
struct PortListing {
    QList<ListedPort> listed;
    QStringList leftOut; // each as texts::leftOut() words it

    static PortListing probe(ComPort& port, const PortDirectory& directory, MessageBoxes& messages);
    // The port list's entries for the listed ports ("Com 3"), in their order.
    QStringList entries() const;
    // The listed ports whose probe runs in the background.
    QList<int16_t> probing() const;
};
