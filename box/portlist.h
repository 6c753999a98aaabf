#pragma once

#include <QString>
#include <QStringList>

// The port field and its list: what the user chose or typed there, and the list a search
// walks, probed again when the search starts. The window plugs in its port choice.
class PortList {
  public:
    virtual ~PortList() = default;
    // The text of the port field: a chosen or typed port ("Com 3"), "Box suchen", or empty.
    virtual QString chosenPort() const = 0;
    // Probes the ports and refills the list; afterwards no entry is chosen.
    virtual void FillPortList() = 0;
    // The list's port entries ("Com 3"), in order; the two fixed entries are not among them.
    virtual QStringList portEntries() const = 0;
    // Whether the probe of a listed port still runs in the background: when it ends, the
    // port may leave the list.
    virtual bool probing() const { return false; }
    // A port behind the network that a search could not reach: it leaves the list as a probe
    // that found so would have left it out, and the user learns why (reason in a few words,
    // detail the address and the cause).
    virtual void leaveOut(int16_t port, const QString& reason, const QString& detail) = 0;
};
