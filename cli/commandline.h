#pragma once

#include <QByteArrayList>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

// The command line as boxtest and boxtest-check share it: the devices that are the ports
// (--port, a path or the address of a port behind the network; --no-system-ports), the traffic log
// (--log), --help and --version; each program adds options of its own. Arguments come as the system
// hands them over, bytes in the file-system encoding: a value whose bytes do not decode would reach
// the system, or the box, as some other text, and is refused with the bytes at fault shown.
class CommandLine {
  public:
    // What a value names, for the message that refuses one that does not decode.
    enum class Value { Text, Device, File };

    // The program's name, its help's description, and the usage line after the name
    // ("[options]" when empty). The help's description ends with how the ports are numbered
    // and named, as --port and --no-system-ports give them.
    CommandLine(const QString& program, const QString& description,
                const QString& synopsis = QString());

    // An option of the program's own; the help lists it before the shared ones.
    void addOption(const QCommandLineOption& option, Value value = Value::Text);

    // False when the program is to leave at once (--help, --version, a mistake): it prints
    // message(), to stdout for exit code 0 and to stderr otherwise, and leaves with exitCode().
    bool parse(const QByteArrayList& arguments);
    // Refuses the command line as a mistake: what is wrong, then the help, exit code 2.
    bool refuse(const QString& what);

    const QCommandLineParser& parser() const { return m_parser; }
    int exitCode() const { return m_exitCode; }
    QString message() const { return m_message; }
    // What refuse() was told was wrong, without the help after it; empty for other exits.
    QString mistake() const { return m_mistake; }
    QString helpText() const;

    QStringList ports() const;
    bool systemPorts() const;
    QString logPath() const;

    // What to print when the traffic log cannot be opened or its first line not written, before
    // leaving with exit code 2.
    QString logOpenFailed(const QString& path, const QString& reason) const;
    // What to print when writing to the traffic log fails; the log stops there.
    QString logWriteFailed(const QString& path, const QString& reason) const;

    // A value from the command line as a message on the terminal shows it: control characters
    // by name or number (<CR>, <LF>, <1B>), as boxtest-check's report shows text, so that no
    // escape sequence reaches the terminal.
    static QString visible(const QString& text);
    // Bytes the same way, and every byte that is no character, or none that prints, as \xNN (a
    // backslash as \\).
    static QString visibleBytes(const QByteArray& bytes);

  private:
    struct Valued {
        QString name; // "--port"
        Value value;
    };
    QString undecodableMessage(const QByteArrayList& arguments) const;
    // What the parser found wrong.
    QString parserMistake() const;
    // Why a --port that is written as an address is none the port can reach; empty when all
    // are.
    QString addressMistake() const;

    QString m_program;
    QString m_synopsis;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_port;
    QCommandLineOption m_noSystemPorts;
    QCommandLineOption m_log;
    QList<QCommandLineOption> m_own;
    QList<Valued> m_valued; // options that take a value
    int m_exitCode = 0;
    QString m_message;
    QString m_mistake;
};
