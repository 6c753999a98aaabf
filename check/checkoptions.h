#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// One exchange the check makes after the examples: a line as the send line sends it, or a
// command as the composer builds it from its fields.
struct CheckAction {
    enum Kind { Send, Compose };
    Kind kind = Send;
    QString line;                  // Send: the text, without the CR that goes after it
    std::array<QString, 3> fields; // Compose: Kanal, FNum, Anzahl as given
    bool footSwitch = false;       // Compose
    QString given;                 // the option's value, for messages
};

// What the command line of boxtest-check asks for.
struct CheckOptions {
    QStringList ports;          // devices named with --port, in order: ports 1, 2, ...
    bool systemPorts = true;    // whether the system's own serial devices follow them
    QString logPath;            // --log: where the traffic log goes; empty for none
    int16_t com = 0;            // --com N; 0 for --search
    QList<CheckAction> actions; // --send and --compose, in the order given
    bool json = false;
    bool exit = false; // --help, --version or a mistake: leave with exitCode
    int exitCode = 0;
    QString message; // what to print before leaving: stdout for 0, stderr otherwise

    // The arguments as the system hands them over, program name first.
    static CheckOptions parse(const QByteArrayList& arguments);

    // What to print when the traffic log cannot be opened or its first line not written, before
    // leaving with exit code 2.
    static QString logOpenFailed(const QString& path, const QString& reason);
    // What to print when writing to the traffic log fails; the log stops there.
    static QString logWriteFailed(const QString& path, const QString& reason);
};
