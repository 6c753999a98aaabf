#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

class QSqlDatabase;

// The few things the program asks libpq itself, beside Qt's PostgreSQL driver: whether a server
// wants a password before the driver connects (the driver only says that connecting failed, in
// words that depend on the language), and the socket of the driver's connection, so that a
// statement a stopped server never answers can be cut off.
//
// libpq is found at run time, the one the driver loads: without the driver the program needs
// neither, and installing it stays a recommendation of the package.
namespace Libpq {

bool available();

struct Probe {
    enum class Outcome {
        Connected,
        NeedsPassword, // the server wants one and libpq found none
        WrongPassword, // one was given and the server refused it
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    QString message; // libpq's, for the user
};
// Connects once with the libpq connection string and disconnects, giving up after `timeout`
// or as soon as `cancel` (a file descriptor; -1 for none) becomes readable: unlike libpq's own
// blocking connect, which a server that accepts and then says nothing holds for its whole
// time limit.
Probe probe(const QByteArray& conninfo, std::chrono::milliseconds timeout, int cancel = -1);

// The socket of an open connection of Qt's PostgreSQL driver, or -1.
int socketOf(const QSqlDatabase& db);

} // namespace Libpq
