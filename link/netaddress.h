#pragma once

#include <QString>
#include <optional>

// A serial port behind the network, as serial tools spell it: rfc2217://HOST:PORT for a device
// server that speaks the Telnet Com Port Control option, socket://HOST:PORT for a raw TCP port
// whose line is set up at the server. HOST is a name, an IPv4 address or an IPv6 address in
// brackets.
struct NetAddress {
    enum class Kind { Rfc2217, Raw };
    Kind kind = Kind::Rfc2217;
    QString host; // without brackets
    quint16 port = 0;

    // Empty unless text is such an address: the scheme in any case, a host, a port from 1 to
    // 65535, and nothing else (no user, no path but "/", no query).
    static std::optional<NetAddress> parse(const QString& text);
    // Whether text is meant as a network address, valid or not: it starts with one of the two
    // schemes.
    static bool looksLikeOne(const QString& text);
    // As the user reads it: "rfc2217://box.local:4001", "socket://[::1]:4001".
    QString text() const;
};
