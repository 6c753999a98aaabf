#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

// What the command line of boxtest asks for.
struct Options {
    QStringList ports;       // devices named with --port, in order: ports 1, 2, ...
    bool systemPorts = true; // whether the system's own serial devices follow them
    QString logPath;         // --log: where the traffic log goes; empty for none
    bool exit = false;       // --help or an error: leave with exitCode
    int exitCode = 0;
    QString message; // what to print before leaving

    // The arguments as the system hands them over, program name first: bytes in the
    // file-system encoding.
    static Options parse(const QByteArrayList& arguments);

    // What to print when the traffic log cannot be opened or its first line not written, before
    // leaving with exit code 2.
    static QString logOpenFailed(const QString& path, const QString& reason);
    // What to print when writing to the traffic log fails; the log stops there.
    static QString logWriteFailed(const QString& path, const QString& reason);
    // What to print when writing a recording started from the window's menu fails; it stops
    // there.
    static QString recordingWriteFailed(const QString& path, const QString& reason);
    // What to print when the window cannot be shown: `reason` is what Qt warned of before it
    // gave up, empty where it said nothing.
    static QString displayUnreachable(const QString& reason);
};
