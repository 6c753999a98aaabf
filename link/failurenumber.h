#pragma once

#include "link/netfailure.h"

#include <QSerialPort>

// The error numbers a failure to open a port gets, for either kind of port: the program tells
// three failures apart by them and chooses its messages so. A device or a host that is not
// there is 8002, a port that another program holds 8005, every other failure 8012.
namespace failurenumber {

// A serial device that Qt Serial Port could not open. Qt reports a foreign lock file, a busy
// device and a denied access alike: whether the user may read and write the device tells them
// apart.
int ofSerial(QSerialPort::SerialPortError error, bool mayReadWrite);
// A port behind the network.
int ofNetwork(NetFailure::Cause cause);

} // namespace failurenumber
