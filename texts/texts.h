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

// Why the system refused something (errno), as every text the user reads gives the reason: in
// German words for the errors a user meets, else in the system's own words.
QString systemReason(int error);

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

// What the program found out about a device: beneath a message about a port (as its
// informative text) and in the overview of the serial devices. Each names the device.
QString usableDetail(const QString& path);
QString notProbedDetail(const QString& path);
QString heldHereDetail(const QString& path);
QString heldByProcessDetail(const QString& path, qint64 pid, const QString& program);
QString heldDetail(const QString& path);
QString heldByLockFileDetail(const QString& path, const QString& lockFile);
// what: namedPipe() and the like; the remedy removes lockFile, with sudo where this user may
// not, a directory with what is in it.
QString lockNoFileDetail(const QString& path, const QString& lockFile, const QString& what,
                         bool directory, bool removable);
QString staleLockDetail(const QString& path, const QString& lockFile, qint64 pid,
                        const QString& owner);
QString namedPipe();
QString socketFile();
QString deviceFile();
QString symbolicLink();
QString notInGroupDetail(const QString& path, const QString& group);
QString loginAgainDetail(const QString& path, const QString& group);
QString permissionsDetail(const QString& path, const QString& rwx, const QString& owner,
                          const QString& group);
QString notSerialDetail(const QString& path, const QString& what);
QString regularFile();
QString directory();
QString noTerminal();
QString otherFile();
// gone: the device was there before ("nicht mehr vorhanden"), not only never found.
QString missingDetail(const QString& path, const QString& linkTarget, bool gone);
QString noDeviceDetail(int port);
QString unusableDetail(const QString& path, const QString& why);
QString ioError();
QString nothingBehind();
QString systemError(int error);
// The same in a few words, for the overview's table.
QString usableState();
QString notProbedState();
QString heldState(bool here, qint64 pid, const QString& program);
QString staleLockState();
QString noPermissionState(const QString& group);
QString noRightsState(const QString& rwx);
QString notSerialState(const QString& what);
QString missingState();
QString unusableState();
// Beneath "no box found": the port that was asked, or the ports a search asked.
QString noAnswerDetail(const QString& path);
// Each from portAndDevice(); the ports that could not be reached also with their reason.
QString searchedDetail(const QStringList& portsAsked, const QStringList& unreachable = {});
QString portAndDevice(int port, const QString& path); // "Com 2: /dev/ttyUSB0"
QString nothingSearchedDetail();

// Ports behind the network (rfc2217:// and socket://): why one cannot be opened, in a few
// words for the port list, and in full for beneath a message, each naming the address.
QString netUnresolved();
QString netRefused();
QString netTimedOut();
QString netUnreachable();
QString netClosed();
QString netNoRfc2217();
QString netTelnetServer();
QString netSettingsRejected();
QString netCancelled();
QString netFailed();
QString netUnresolvedDetail(const QString& address, const QString& host);
QString netRefusedDetail(const QString& address);
QString netTimedOutDetail(const QString& address, double seconds);
QString netUnreachableDetail(const QString& address);
QString netInUseDetail(const QString& address, const QString& said);
QString netClosedDetail(const QString& address, const QString& said);
QString netNoRfc2217Detail(const QString& address, const QString& rawAddress);
QString netNoNegotiationDetail(const QString& address, double seconds, const QString& rawAddress);
QString netTelnetServerDetail(const QString& rfc2217Address);
// The settings as "9600 8N1".
QString netSettingsRejectedDetail(const QString& address, const QString& wanted,
                                  const QString& reported);
QString netCancelledDetail(const QString& address);
QString netFailedDetail(const QString& address, const QString& what);
// What kind of port it is, for the port list's tooltip and the overview.
QString netDescription(bool rfc2217);
// The port list's tooltip while a port's probe runs in the background.
QString netProbing();
// For the overview: what the last connection found, when it opened, or that there was none.
QString netUsableDetail(const QString& address);
QString netNotProbedDetail(const QString& address);

// The overview of the serial devices
QString overviewTitle();
QString overviewIntro();
QStringList overviewColumns(); // port, device, state, list, by-id, description, maker, ids,
                               // serial number, driver
QString overviewRefresh();
QString overviewClose();
QString programVersion(const QString& version); // "boxtest 1.0"
QString noPortNumber();
QString listedEntry();
QString notListedEntry();
QString notNumberedNoSystemPorts();
QString notNumberedCameLater();
QString notNumberedUnknownKind();
QString pseudoTerminal();
QString usbIds(int vendorId, int productId); // "0403:6001"
QString detailLine(const QString& label, const QString& value);

// Recovery of a failing port while connected
Message portGone(int port);
Message reopenFailed(int port, int error);
Message stepKeepsFailing(int port, int error);

// The receive display's context menu, and saving the display to a file
QString copyEntry();
QString saveAsEntry();
QString clearEntry(); // the menu's own words: the button's caption keeps its typo
QString saveTitle();
QString saveFilter();       // the file types offered, with the encoding written
QString proposedFileName(); // without a folder
Message saveFailed(const QString& path, const QString& reason);
// The folder takes no new file, or `why` a new file cannot take the file's place (its owner):
// the file could only be overwritten in place. Yes or No.
Message overwriteInPlace(const QString& path, const QString& why = {});
QString notARegularFile();                  // a reason: the file named is a pipe or a device
QString notRestored(const QString& reason); // a reason: rewriting in place failed half-way

// Reasons a file is not written that keep it from being turned against its owner: a symbolic
// link of another user in a folder where anybody may make files (/tmp), which is not followed;
// a file of another user that a new file in its place would not belong to.
QString foreignLink(const QString& link, const QString& owner, const QString& folder);
QString ownerNotKept(const QString& owner, const QString& group);

// The lines of the traffic log that are no bytes
QString logStarted();
QString logEnded();
QString logPortOpened(int port, const QString& device);
QString logPortOpenBefore(int port, const QString& device); // open when a recording begins
QString logRecordingStarted();
QString logRecordingStopped();
QString logPortClosed(int port);
QString logLineFailed(int port);
Message logWriteFailed(const QString& path, const QString& reason);
// Reasons a log stops that are no error of the system's: the reader at the other end of a pipe
// or a terminal has stopped taking lines, or takes them more slowly than they come.
QString readerStalled();
QString readerTooSlow();
// Recording the traffic from the receive display's menu
QString recordEntry();
QString recordTitle();
QString recordFilter();
QString proposedRecordName();                                             // without a folder
Message recordingFailed(const QString& path, const QString& reason);      // cannot start
Message recordingWriteFailed(const QString& path, const QString& reason); // stops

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
QString boxBackStatus(); // the lost port's device is back; a click on the status connects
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

// Measuring: why a reply gives no reading, the channel list a user types, the limits, the CSV
QString noReply();   // nothing came before the wait ended
QString noNumber();  // a reply without a number the box writes as a reading
QString lateReply(); // the reply to an earlier request, come late
QString noChannels();
QString noBoxToAsk(); // no box is connected, or one whose channels cannot be asked
QString channelListUnreadable(const QString& at); // the list from the character it stops at
QString channelOutOfRange(const QString& channel, int highest); // the channel as typed
QString channelRangeBackwards(const QString& from, const QString& to);
QString limitsReversed();
// A number typed in the window or on the command line that is none (as typed, made visible).
QString notANumber(const QString& typed);
QStringList csvColumns(); // time, channel, reply, value, unit, verdict, error
QString csvInside();      // a value within its limits
QString csvOutside();     // a value outside them

// Statistical process control: why a control chart has no limits yet, why a capability figure
// or a gauge study's is empty, the run rules by their number, and why a characteristic has no
// deviation in per cent of its tolerance
QString notComputable(); // figures that overflow a double
QString noSpread();      // all values equal
QString limitsNeedReadings(int least);
QString limitsNeedSubgroup(int subgroupSize);
QString subgroupPending(qint64 readings, int subgroupSize); // an incomplete last subgroup
QString subgroupSizeInvalid(int least, int most);
QString capabilityNeedsLimits();
QString capabilityNeedsBothLimits(); // Cp and Pp with one limit
QString capabilityNeedsReadings(qint64 least, qint64 have);
QString capabilityNeedsSubgroups(qint64 least, int subgroupSize, qint64 have);
QString runRule(int rule); // 1..4
QString gaugeStudyNeedsTolerance();
QString gaugeStudyNeedsReadings(qint64 least, qint64 have);
QString gaugeStudyNoScatter();
QString scaleNeedsNominal();
QString nominalOutsideLimits();
QString noTolerance();

// The measurement window ("Messwerte")
QString measureEntry(); // the receive display's menu
QString measureTitle();
QString channelsLabel();
QString channelsHint();
QString intervalLabel();
QString intervalHint();
QString makerLabel();
QString makerHint();
QString measureCaption();
QString haltCaption();
QString listenCaption();
QString listenHint();
QString resetStatisticsCaption();
QString saveReadingsCaption();
QString recordCsvCaption();
QString wholeRunCaption();
QString chartHint();
QStringList measureColumns(); // Kanal, letzter Wert, ... Status, in the table's order
QString unknownChannel();     // the row of readings whose channel is not known
QString noLimitsStatus();     // values, and no limits to judge them
QString notConnectedNotice();
QString measuringNotice(qint64 readings);
QString stoppedNotice(qint64 readings);
QString droppedNotice(qint64 dropped); // the oldest readings given up to stay within memory
QString timeAxis();
QString valueAxis();
QString chartChannel(const QString& channel);
QString lowerLimitSeries(const QString& channel);
QString upperLimitSeries(const QString& channel);
QString saveReadingsTitle();
QString csvFilter();
QString proposedReadingsName(); // without a folder
QString csvRecordTitle();
QString proposedCsvRecordName();
Message readingsSaveFailed(const QString& path, const QString& reason);
Message csvRecordingFailed(const QString& path, const QString& reason);      // cannot start
Message csvRecordingWriteFailed(const QString& path, const QString& reason); // stops

} // namespace texts
