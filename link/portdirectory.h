#pragma once

#include "link/portreturn.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// What the program knows of its numbered ports without opening them: the device behind each
// number, what the system says of it, and which ports are probed in the background rather than
// in turn, with the outcome of each such probe. The port list and the messages that name a
// device ask it; opening, reading and writing are the comm port's (ComPort).
class PortDirectory : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The device behind a port number, as the port list and the messages name it; empty when
    // there is none.
    virtual QString deviceName(int16_t port) const = 0;
    // The descriptions of several ports at once, in their order: one look at the system where
    // asking port by port would look again for each.
    virtual QStringList deviceDescriptions(const QList<int16_t>& ports) const {
        return QStringList(ports.size());
    }

    // Whether the port list probes this port in the background rather than in turn: opening
    // it may take seconds (a host behind the network that does not answer), where a serial
    // device opens or fails at once.
    virtual bool probedInBackground(int16_t port) const {
        Q_UNUSED(port);
        return false;
    }
    // Whether the port, if it cannot be reached, is no device gone but one that may be reached
    // later (a server behind the network that is down): a search passes it by.
    virtual bool unreachableIsNoLoss(int16_t port) const {
        Q_UNUSED(port);
        return false;
    }
    // Probes these ports in the background, all at once, each once: probed() tells each
    // outcome as it comes. A port already being probed is not probed twice; an open() of a
    // port while it is being probed waits for its probe.
    virtual void probeInBackground(const QList<int16_t>& ports) { Q_UNUSED(ports); }
    // Whether a probe of the port runs in the background: probed() is yet to tell its outcome.
    virtual bool probing(int16_t port) const {
        Q_UNUSED(port);
        return false;
    }

    // Watches for the device of a port that was lost to be there again; nullptr where nothing
    // can tell. When the device comes back at another path (a USB adapter under another name),
    // the port's number names it there before the watch's returned() reaches anyone else.
    virtual std::unique_ptr<PortReturn> watchReturn(int16_t port) const {
        Q_UNUSED(port);
        return nullptr;
    }

  signals:
    // A probe in the background has come to its end: error is 0 or the number its open()
    // would have returned, reason why it failed in a few words.
    void probed(int16_t port, int error, const QString& reason);
};
