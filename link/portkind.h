#pragma once

#include "link/devicediagnosis.h"
#include "link/portreturn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class ComPort;
class OpenRecord;
class TrafficLog;

// One kind of port: which names it takes, the port through which the program opens them and
// hears why opening failed, how its ports are probed, and how it describes a port and tells its
// state in the overview. The program's comm port (AnyComPort) and the overview ask the kinds
// of PortKinds; a new kind of port is one more unit that implements this, and one more entry
// in that list.
class PortKind {
  public:
    virtual ~PortKind() = default;

    // Whether a port's name (as the port map holds it: a device's path, an address) is one of
    // this kind.
    virtual bool takes(const QString& name) const = 0;

    // The kind's port: the byte stream with the failures of its last open.
    virtual ComPort& port() = 0;
    // Whether the kind's port is open or being opened: it cannot turn to another number then.
    virtual bool busy() const = 0;
    // From now on every byte sent and received goes to log too, or to no log for nullptr.
    virtual void setTrafficLog(TrafficLog* log) = 0;

    // Whether its ports are probed in the background, all at once, rather than in turn: opening
    // one may take seconds (a host behind the network that does not answer).
    virtual bool probedInBackground() const { return false; }
    // Whether a port of this kind that cannot be reached is no device gone but one that may be
    // reached later (a server behind the network that is down): a search passes it by.
    virtual bool unreachableIsNoLoss() const { return false; }
    // Whether the overview lists a port of this kind at once and leaves it out only when a probe
    // finds it missing or of no use, rather than by what the system says of a device.
    virtual bool listedUntilFoundUnusable() const { return false; }
    // What a probe in the background found: error 0 or the number its open would have
    // returned, reason why it failed in a few words.
    using Probed = std::function<void(int16_t port, int error, const QString& reason)>;
    // Probes the port in the background, unless a probe of it runs or the kind's own port has
    // it open or is opening it; done hears the outcome, later.
    virtual void probe(int16_t port, const Probed& done) {
        Q_UNUSED(port);
        Q_UNUSED(done);
    }
    // Whether a probe of the port runs in the background.
    virtual bool probing(int16_t port) const {
        Q_UNUSED(port);
        return false;
    }
    // The program opens the port: a probe of it under way ends at once, quietly, so that the
    // two never compete. True when one was under way.
    virtual bool giveWay(int16_t port) {
        Q_UNUSED(port);
        return false;
    }
    // How long opening one of its ports may take, where it can take long.
    virtual void setOpenTimeout(std::chrono::milliseconds timeout) { Q_UNUSED(timeout); }

    // Watches for the device of a port that was lost to be there again; nullptr where the kind
    // cannot tell, and the program offers nothing then.
    virtual std::unique_ptr<PortReturn> watchReturn(int16_t port) {
        Q_UNUSED(port);
        return nullptr;
    }
    // The port's device is at another path now (PortMap::move).
    virtual void portMoved(int16_t port, const QString& path) {
        Q_UNUSED(port);
        Q_UNUSED(path);
    }

    // For the port list's tooltips: what is known of each port, in order (empty where nothing
    // is), in one look at the system where asking port by port would look again for each.
    virtual QStringList describe(const QStringList& names) const = 0;
    // For the overview: the port's state and its cause, without opening it.
    virtual DeviceDiagnosis diagnose(const QString& name, const OpenRecord& opened) const = 0;
    // Whether its ports are device files that the system lists among its serial devices: the
    // overview shows what the system says of each (its name by id, its USB facts, its driver)
    // beside the kind's diagnosis.
    virtual bool systemDevices() const { return false; }
};
