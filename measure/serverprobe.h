#pragma once

#include "measure/storelocation.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <chrono>

// Whether a plant's PostgreSQL server is there at all, before Qt's driver logs in: Qt's driver
// says only that connecting failed, in libpq's words, which depend on the language (Debian
// ships libpq's German messages). A server that answers but does not let the driver in wants
// a password (or something else of the login); one that cannot be reached, or takes the
// connection and says nothing (a stopped or hung machine), does not.
//
// The program asks libpq nothing itself: it neither loads libraries of its own at run time
// nor links libpq, which would bring its TLS, Kerberos and LDAP libraries into every start of
// the tool. The server is found where libpq would look for it (the connection's keywords, a
// service file, PGHOST, PGPORT, Debian's socket folder).
namespace ServerProbe {

// One place libpq would connect to.
struct Endpoint {
    QString host; // a name or an address, or for a Unix socket its path
    quint16 port = 5432;
    bool local = false; // a Unix socket
    bool operator==(const Endpoint&) const = default;
};

// The places the address names, in libpq's order; empty when they cannot be told (a socket
// in Linux's abstract namespace, a service that is not found).
QList<Endpoint>
endpointsOf(const PlantAddress& address,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

enum class Outcome {
    Answers,     // a server took the connection and answered the first question
    Silent,      // it took the connection and said nothing within the time
    Unreachable, // nothing took the connection
    Unknown,     // the places cannot be told
};
struct Result {
    Outcome outcome = Outcome::Unknown;
    QString detail; // why not, for the user (the system's words)
};

// Asks each place in turn, within `timeout` in all: connects, asks whether the server speaks
// TLS (the question libpq itself asks first, which a server answers with one byte and then
// forgets without a line in its log), and hangs up. Blocks; run it on a worker thread.
Result probe(const QList<Endpoint>& endpoints, std::chrono::milliseconds timeout);

} // namespace ServerProbe
