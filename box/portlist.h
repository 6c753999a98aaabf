#pragma once

#include <QStringList>

// The port list a search walks: probed again when the search starts. The window plugs in its
// port choice.
class PortList {
  public:
    virtual ~PortList() = default;
    // Probes the ports and refills the list; afterwards no entry is chosen.
    virtual void FillPortList() = 0;
    // The list's port entries ("Com 3"), in order; the two fixed entries are not among them.
    virtual QStringList portEntries() const = 0;
};
