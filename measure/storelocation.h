#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What the user chose as the database (--db, and the window's settings, which keep exactly
// this text): empty for the SQLite file in the user's data folder, a file path for another
// SQLite file, or a plant's PostgreSQL server as a libpq URI ("postgresql://host/db") or
// connection string ("host=... dbname=...").
//
// A password in the text is refused, not taken: a command line is readable by every user of
// the machine (ps, /proc), and the window's settings are a plain file. libpq finds the password
// in its usual places (~/.pgpass, PGPASSWORD, a service file), and the window asks for it.
struct StoreSettings {
    QString database;
};

// A PostgreSQL server as libpq names it: its keywords and their values.
struct PlantAddress {
    QList<std::pair<QString, QString>> parameters;
    QString shown; // what the user wrote: it holds no password

    QString value(const QString& keyword) const;
    // The connection options for Qt's PostgreSQL driver, which puts them into a libpq
    // connection string: each value quoted, a time limit for connecting unless one is given.
    QString connectOptions() const;
};

// Where the readings are kept: always the local SQLite file, written first; with a plant
// server also there, handed over from the local file.
struct StoreLocation {
    QString localPath;
    std::optional<PlantAddress> plant;

    // $XDG_DATA_HOME/boxtest/boxtest.sqlite (~/.local/share/boxtest/boxtest.sqlite).
    static QString defaultLocalPath();
};

struct LocationRead {
    std::optional<StoreLocation> location;
    QString error; // in German, when the text cannot be used
};
// `defaultLocalPath` is the local file beside a plant server and for an empty text.
LocationRead readLocation(const StoreSettings& settings,
                          const QString& defaultLocalPath = StoreLocation::defaultLocalPath());

// The parts of readLocation(), for the tests: a URI or a connection string as libpq reads it,
// or why it cannot be used. Neither ever returns a password.
struct ConnInfoRead {
    std::optional<PlantAddress> address;
    QString error;
};
bool looksLikeUri(const QString& text);
bool looksLikeConnInfo(const QString& text);
ConnInfoRead readConnInfo(const QString& text);
