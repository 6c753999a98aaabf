#pragma once

#include "link/telnetcodec.h"

#include <QByteArray>
#include <QString>
#include <chrono>

// Why a port behind the network could not be opened: the cause, the error number the serial
// layer gives it (so that the program's messages for a missing or a held port appear), and the
// cause in words, naming the address.
struct NetFailure {
    enum class Cause {
        NoAddress,        // no address has the port number
        Unresolved,       // the host's name is unknown
        Refused,          // nothing listens on the port
        TimedOut,         // no answer to the connection in time
        Unreachable,      // no route to the host or its network
        InUse,            // the server closed at once: its serial port is held
        ClosedByServer,   // the server closed at once with another text
        NoRfc2217,        // the server refused the com port option
        TelnetServer,     // a raw port's server speaks Telnet: rfc2217:// was meant
        NoNegotiation,    // the server never answered the com port option
        SettingsRejected, // the server keeps other line settings
        Cancelled,        // the port was closed while it was being opened
        Other,            // any other failure of the connection
    };
    Cause cause = Cause::Other;
    int port = 0;
    QString address; // as the user wrote it, or NetAddress::text()
    QString host;
    std::chrono::milliseconds timeout{0}; // TimedOut, NoNegotiation: how long it waited
    QString serverText;                   // InUse, ClosedByServer: what the server said
    TelnetCodec::LineSettings wanted;     // SettingsRejected: what the port asked for
    TelnetCodec::LineSettings reported;   // SettingsRejected: what the server answered
    QString socketErrorText;              // Other: as Qt words it

    // Why a server closed a new connection at once, from what it sent before: a server whose
    // serial port is held says so ("Port already in use") or says nothing.
    static Cause ofClose(const QByteArray& said);
    // What a server said, fit to be shown: one line of printable text, cut after a few words.
    static QString shownText(const QByteArray& said);
    // Whether a raw connection's first bytes are Telnet negotiation: IAC and a verb.
    static bool isTelnet(const QByteArray& first);

    // The serial layer's error number: 8002 where the port is not to be found, 8005 where its
    // serial port is held, 8012 for the rest.
    int number() const;
    // In a few words, for the port list.
    QString reason() const;
    // The address and the cause, with the remedy where there is one, for beneath a message.
    QString detail() const;
};
