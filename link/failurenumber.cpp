#include "link/failurenumber.h"

#include "link/comport.h"

namespace failurenumber {

int ofSerial(QSerialPort::SerialPortError error, bool mayReadWrite) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ComPort::PortNotFound;
    case QSerialPort::PermissionError:
        return mayReadWrite ? ComPort::PortInUse : ComPort::CannotOpen;
    default:
        return ComPort::CannotOpen;
    }
}

int ofNetwork(NetFailure::Cause cause) {
    using Cause = NetFailure::Cause;
    switch (cause) {
    case Cause::NoAddress:
    case Cause::Unresolved:
    case Cause::Refused:
    case Cause::TimedOut:
    case Cause::Unreachable:
        return ComPort::PortNotFound;
    case Cause::InUse:
        return ComPort::PortInUse;
    default:
        return ComPort::CannotOpen;
    }
}

} // namespace failurenumber
