#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// How a port tells the program what happens on its line (onComm), the same for every kind of
// port: a notification runs the handler on the window's thread, through the event loop.
// Characters that arrive while a handler still runs (waiting inside it) are told at once, in a
// notification nested in it; characters a handler leaves are told again as long as it reads
// (one that reads nothing would only be called again and again). A failed line is told at
// once, also to a handler that is still running, and once; what was received before the failure
// can still be read, then every read fails until the port is closed.
class CommNotifier {
  public:
    // raise emits the port's onComm(); waiting tells whether received characters wait to be
    // read while the line is sound (false while the port is closed). Both live as long as the
    // notifier; its posted checks are dropped with context.
    CommNotifier(QObject* context, std::function<void()> raise, std::function<bool()> waiting);

    // Runs the handler now.
    void notify();
    // Characters came that no notification has told of: they are told on a later turn of the
    // event loop, within a handler that is still running too.
    void came();
    // The line failed; received is what came before it and has not been read.
    void fail(QByteArray received);
    // The program read a character from the port.
    void read() { ++m_charactersRead; }
    // The port opened or closed: the line is sound, nothing is held.
    void reset();

    bool failed() const { return m_failed; }
    // Whether a notification would find something: characters waiting, or held from before a
    // failure.
    bool pending() const { return !m_held.isEmpty() || (!m_failed && m_waiting()); }
    // How deep handlers run inside each other now: 0 when none runs.
    int depth() const { return m_depth; }

    // After a failure, the reads of a failed port: the characters held from before it one at a
    // time, then DeviceFailed.
    int readHeld(QString& ch);
    int heldCount(int16_t& count) const;

  private:
    // Looks on a later turn of the event loop whether there is something to tell.
    void notifyLater();

    QObject* m_context;
    std::function<void()> m_raise;
    std::function<bool()> m_waiting;
    bool m_failed = false;
    bool m_failureTold = false;
    bool m_unannounced = false;
    bool m_posted = false;
    int m_depth = 0;
    quint64 m_charactersRead = 0;
    QByteArray m_held;
};
