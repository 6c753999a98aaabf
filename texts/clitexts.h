#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command-line programs print: the command lines of boxtest and boxtest-check (help,
// mistakes, files that fail) and boxtest-check's messages and reports. Beside texts/texts.h, by
// the same rules: German for people. The check's JSON report is for programs and keeps its
// English words; where it gives a reason in a sentence, the reason is a Reason, made in one
// place in both languages.
namespace texts {

// A reason the check gives, in both of its languages: English for the JSON report, whose
// readers are programs that match its words, and German for people (the text report, the
// JUnit report, stderr). A text that is already the box's or the window's is the same in both.
struct Reason {
    QString json; // English
    QString text; // German

    static Reason same(const QString& text) { return {text, text}; }
    bool isEmpty() const { return json.isEmpty() && text.isEmpty(); }
    // "name: reason" in both.
    Reason named(const QString& name) const;
    // This reason, then another one after a semicolon.
    Reason then(const Reason& more) const;
    bool operator==(const Reason&) const = default;
};

// A number as people read it in the check's reports: a decimal comma, no grouping.
QString decimal(double value, char format = 'g', int precision = 12);

namespace cli {
// The help
QString usage(const QString& program, const QString& synopsis); // the first line
QString optionsHeading();                                       // before the options
QString helpOption();
QString versionOption();
QString portOption();
QString noSystemPortsOption();
QString logOption();
QString portsExplained(); // the end of every program's description
QString boxtestDescription();

// Mistakes on the command line; what is shown of the user's text is made visible first
QString unknownOptions(const QStringList& names); // each with its dashes
QString missingValue(const QString& option);
QString unexpectedValue(const QString& option);
QString unknownArgument(const QString& argument);
QString logOnce();
QString notAnAddress(const QString& port);
// A value whose bytes do not decode: the head names the program, the option and the bytes.
QString undecodableDevice(const QString& head, const QString& program);
QString undecodableFile(const QString& head);
QString undecodableText(const QString& head);

// Files that fail
QString logOpenFailed(const QString& program, const QString& path, const QString& reason);
QString logWriteFailed(const QString& program, const QString& path, const QString& reason);
QString recordingWriteFailed(const QString& path, const QString& reason);
// The window cannot be shown; reason: what Qt warned of, empty where it said nothing
QString displayUnreachable(const QString& display, const QString& wayland, const QString& reason);
} // namespace cli

namespace check {
// The help
QString description();
QString comOption();
QString searchOption();
QString examplesOption();
QString noExamplesOption();
QString sendOption();
QString composeOption();
QString expectOption();
QString measureOption();
QString countOption();
QString intervalOption();
QString makerOption();
QString limitsOption();
QString repeatOption();
QString stopOnFailOption();
QString timeoutOption();
QString waitPortOption();
QString reconnectOption();
QString jsonOption();
QString junitOption();
QString csvOption();
QString propertyOption();
QString progressOption();
QString noProgressOption();

// Mistakes on the command line. `shown` is the option and its value as given ("--limits
// \"5:1..2\""); `option` an option's name with its dashes.
QString mistake(const QString& program, const QString& what); // with where to find the usage
QString comOrSearch();
QString eitherOr(const QString& option, const QString& other);
QString givenOnce(const QString& option);
QString comNotAPort(const QString& shown);
QString expectFirst(const QString& pattern);
QString expectTwice(const QString& pattern, const QString& checked);
QString expectInvalid(const QString& pattern, const QString& error);
QString composeForm(const QString& shown);
QString wholeNumber(const QString& shown, int low, int high);
QString secondsRange(double low, double high, double example);
QString makerRange(const QString& shown, int highest);
QString goesWithMeasure(const QString& option);
QString limitsForm(const QString& shown);
QString limitsChannel(const QString& shown);
QString limitsNeeded(const QString& shown);
QString limitsTwice(const QString& shown, int channel);
QString examplesForm(const QString& shown);
QString tooManySteps(qint64 steps, qint64 most);
QString waitPortWithCom();
QString propertyForm(const QString& shown);
QString propertyOwn(const QString& shown, const QString& name);
QString propertyTwice(const QString& shown, const QString& name);
QString takesFile(const QString& option);

// Files that fail: `option` is "--log", "--csv" or "--junit", the path made visible
Reason logOpenFailed(const QString& path, const QString& reason);
Reason logWriteFailed(const QString& path, const QString& reason);
Reason fileOpenFailed(const QString& option, const QString& path, const QString& reason);
Reason fileWriteFailed(const QString& option, const QString& path, const QString& reason);

// Why a step failed, or connecting, or the check
Reason noReply();
Reason portLost();
Reason interrupted();
Reason interruptedBySignal(int signal, const QString& systemName);
Reason expectNotMet(const QString& pattern);
Reason outsideLimits(double value, std::optional<double> lower, std::optional<double> upper,
                     int channel);
Reason lateReply(const QString& came);
Reason portNotOpened(int port);
Reason noBoxOnPort(int port);
Reason noBoxOnAnyPort();
Reason noBox();
Reason composeNotForBox(const QString& given, int port, const QString& mode);
Reason measureNotForBox(const QString& channels, const QString& error);
Reason notTested(const Reason& why);
QString portSkipped(int port); // a search passes a port behind the network by

// The text report
QString portLine(const QString& port); // "Com 2 (/dev/ttyUSB0)"
QString noPortLine();
QString boxLine(const QString& box);
QString noBoxLine();
QString modeLine(const QString& mode);
QString formatLine(const QString& format);
// A step: the command sent, the reply, what the window shows, milliseconds, the reading's
// part (or empty) and the verdict.
QString stepLine(int number, const QString& command, const QString& reply, const QString& shown,
                 double ms, const QString& reading, const QString& verdict);
QString readingPart(int channel, double value, const QString& unit);
QString passed();
QString failed(const QString& why);
QString errorLine(const QString& text);
QString gapLost(const QString& port, const QString& at);
QString gapNotBack(double seconds);
QString gapBack(const QString& at, double seconds, bool reconnected);
QStringList tableColumns();      // channel, unit, n, errors, out, last, min, max, mean, stdev,
                                 // range, lower, upper, cpk
QString resultLine(int outcome); // 0 pass, 1 fail, 2 could not test
// The JUnit report: what a test case shows of its step or of the connection
QString stepDetail(const QString& command, const QString& reply, const QString& shown);
QString boxDetail(const QString& box, const QString& mode, const QString& format);
// A line on stderr as a step ends: "[3/12] Kanal 5 #1: i.O., 5,2 ms"
QString progressLine(qsizetype done, qsizetype total, const QString& name, const QString& verdict,
                     double ms);
} // namespace check

} // namespace texts
