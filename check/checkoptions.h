#pragma once

#include "measure/channelstats.h"
#include "texts/clitexts.h"

#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// One exchange the check makes after the examples: a line as the send line sends it, or a
// command as the composer builds it from its fields.
struct CheckAction {
    enum Kind { Send, Compose };
    Kind kind = Send;
    QString line;                  // Send: the text, without the CR that goes after it
    std::array<QString, 3> fields; // Compose: Kanal, FNum, Anzahl as given
    bool footSwitch = false;       // Compose
    QString given;                 // the option's value, for messages
    // --expect after it: the reply must match the whole expression
    std::optional<QRegularExpression> expect;
};

// --measure: channels asked after the other steps, each `count` times.
struct CheckMeasure {
    QString channels; // as given, read against the box's mode once it is known
    int count = 1;
    double interval = 0; // seconds from the start of one reading of the channels to the next
    int maker = 1;       // for a Zelk box
    std::optional<QRegularExpression> expect;
};

// What the command line of boxtest-check asks for.
struct CheckOptions {
    QStringList ports;          // devices named with --port, in order: ports 1, 2, ...
    bool systemPorts = true;    // whether the system's own serial devices follow them
    QString logPath;            // --log: where the traffic log goes; empty for none
    int16_t com = 0;            // --com N; 0 for --search
    QList<CheckAction> actions; // --send and --compose, in the order given
    std::optional<CheckMeasure> measure;
    QMap<int, Limits> limits;     // --limits, by channel
    QList<int> examples{1, 2, 3}; // the example buttons to press, in order
    int repeat = 1;               // rounds of the steps after connecting
    bool stopOnFail = false;
    std::optional<double> timeout; // seconds a step waits for its reply; the buttons' own else
    double waitPort = 0;           // seconds to wait for the port of --com to open
    double reconnect = 0; // seconds to wait for a lost port's device to come back; 0: no wait
    QList<QPair<QString, QString>> properties; // --property NAME=VALUE, in order
    QString csvPath;
    QString junitPath;
    std::optional<bool> progress; // --progress / --no-progress; else whether stderr is a terminal
    bool json = false;
    bool exit = false; // --help, --version or a mistake: leave with exitCode
    int exitCode = 0;
    QString message; // what to print before leaving: stdout for 0, stderr otherwise

    // Most steps a check may make, so that what it keeps for its reports stays bounded (some
    // 50 MB).
    static constexpr qint64 kMaxSteps = 100000;

    // The arguments as the system hands them over, program name first.
    static CheckOptions parse(const QByteArrayList& arguments);

    // Why the traffic log cannot be opened or its first line not written, for stderr (after the
    // program's name) and the reports.
    static texts::Reason logOpenFailed(const QString& path, const QString& reason);
    // Why writing to the traffic log failed; the log stops there.
    static texts::Reason logWriteFailed(const QString& path, const QString& reason);
    // The same for another file of the check: `option` is "--csv" or "--junit".
    static texts::Reason fileOpenFailed(const QString& option, const QString& path,
                                        const QString& reason);
    static texts::Reason fileWriteFailed(const QString& option, const QString& path,
                                         const QString& reason);
};
