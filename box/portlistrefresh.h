#pragma once

// Probes the ports again and refills the port list; a search starts with it. The window
// plugs in its port choice.
class PortListRefresh {
  public:
    virtual ~PortListRefresh() = default;
    virtual void FillPortList() = 0;
};
