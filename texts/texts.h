#pragma once

#include "texts/message.h"

#include <QString>
#include <QStringList>

// Every text the user reads that the program builds while it runs: the messages, the status
// texts, the captions set at run time, the decoded replies and the port list's entries and
// tooltips. The window's designed captions are part of the window (app/form1.cpp).
// Numbers in messages and status texts are written by number(): port 3 reads "ComPort 3".
namespace texts {

// A number as message and status texts show it: decimal, after one blank unless negative.
QString number(long n);

// The port list
QString refreshEntry();                   // list entry that probes the ports again
QString searchEntry();                    // list entry that searches every port
QString portEntry(int port);              // list entry of a port: "Com 3"
QString connectCaption();                 // Verbinden with a port chosen
QString searchCaption();                  // Verbinden with "Box suchen" chosen
Message probeFailed(int port, int error); // an unexpected failure while probing a port
Message listRefreshed();
// Tooltip of a listed port: its device, what the system says of it, why it is held.
QString portToolTip(const QString& device, const QString& description, const QString& held);
// Tooltip of the port list: the devices left out, each with its reason.
QString leftOutToolTip(const QStringList& devicesAndReasons);
QString leftOut(const QString& device, const QString& reason);
QString failureNumber(int error); // a reason known only by its error number

// Why a device cannot be used, as the serial layer finds it
QString noDevice();
QString deviceMissing();
QString noAccess();
QString heldByOther();
QString notSerial();

// Recovery of a failing port while connected
Message portGone(int port);
Message reopenFailed(int port, int error);
Message stepKeepsFailing(int port, int error);

// The receive display's context menu, and saving the display to a file
QString copyEntry();
QString saveAsEntry();
QString saveTitle();
QString saveFilter();       // the file types offered, with the encoding written
QString proposedFileName(); // without a folder
Message saveFailed(const QString& path, const QString& reason);

// The lines of the traffic log that are no bytes
QString logStarted();
QString logEnded();
QString logPortOpened(int port, const QString& device);
QString logPortClosed(int port);
QString logLineFailed(int port);
Message logWriteFailed(const QString& path, const QString& reason);

// Connecting and searching
Message noBoxFound();                    // one port without a box, or a search without one
Message portMissing(int port);           // one port: it does not exist
Message portHeld(int port);              // one port: another program holds it
Message openFailed(int port, int error); // one port: any other failure
Message portHeldInSearch(int port);      // a search: another program holds it; Abort/Retry/Ignore
Message portVanishedInSearch(int port);  // a search: a listed port is gone
Message openFailedInSearch(int port, int error);

// Status texts and the captions of Verbinden
QString searching();
QString testingFormat();
QString connectedStatus(const QString& ident, int port, const QString& format);
QString attemptFailed();
QString disconnectedStatus();
QString disconnectCaption();
QString reconnectCaption();

// Captions of the example buttons
QString firmwareCaption();
QString channel1Caption();
QString channel5Caption();
QString zelkChannel1Caption();
QString zelkChannel5Caption();

// Decoded replies
QString wrongInput();
QString makerUnknown();
QString deviceTimedOut();

} // namespace texts
