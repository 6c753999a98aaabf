#pragma once

#include "link/formstate.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>

class Clock;
class ComPort;
class MessageBoxes;

// Where received characters go while no command waits for its reply: the receive display.
class ReceiveSink {
  public:
    virtual ~ReceiveSink() = default;
    virtual void AppendToDisplay(const QString& text) = 0;
    // After a batch: the display keeps no more lines than it shows, however many the batch
    // brought, so that the newest lines are the ones in view. A sink that keeps no lines has
    // nothing to do.
    virtual void TrimAfterBatch() {}
};

// Lines the box may send of its own accord that are never the reply an exchange waits for.
class OwnLines {
  public:
    virtual ~OwnLines() = default;
    // Whether a whole line, without its line end, is one of them.
    virtual bool isOwn(QStringView line) const = 0;
    // Whether more characters can still make the start of a line one of them.
    virtual bool mayBecomeOwn(QStringView start) const = 0;
};

// Sends a command and collects its reply; shows whatever else the box sends; recovers a port
// that fails by reopening it.
class Exchange : public QObject {
    Q_OBJECT
  public:
    // How often one failed step runs again after a successful reopening before the port
    // counts as lost.
    static constexpr int kMaxRetries = 3;
    // Response keeps the first characters of a reply up to this length: far more than the
    // line carries in the longest wait (about 2,900 characters in 3 s at 9600 baud), so a long
    // reply arrives whole, while a box that floods without a line end cannot grow it further.
    static constexpr qsizetype kMaxResponse = 64 * 1024;
    // The line the box is sending is followed up to this length, which no line of its own
    // reaches.
    static constexpr qsizetype kMaxLine = 1024;

    Exchange(ComPort& port, FormState& state, ReceiveSink& display, MessageBoxes& messages,
             const Clock& clock, QObject* parent = nullptr);

    // Lets window events run for Wartezeit seconds, sleeping in between.
    void Wait(float Wartezeit);
    // Lets window events run until done() holds or Wartezeit seconds have passed.
    void waitUntil(const std::function<bool()>& done, float Wartezeit);
    // Transmits Kommando as it is and waits for a line end or Wartezeit seconds.
    //
    // Given `own`, the lines it knows are no reply: each goes to the display with its line end,
    // as between exchanges, and the wait goes on for the rest of its time; Response holds what
    // it would hold had the box sent none of them. Such a line may have begun before the
    // exchange, and one that is on its way when the exchange ends goes to the display too, for
    // its rest follows there.
    void Wait4Com(const QString& Kommando, float Wartezeit, const OwnLines* own = nullptr);
    void MSComm1_OnComm();
    bool HandleComError();

    // The window is closing: from now on nothing is sent, no wait waits and no port is reopened,
    // so that handlers still running inside a wait come to their end at once.
    void shutDown() { m_shutDown = true; }

    // Called after a failed recovery has closed the port and shown its message.
    void setRecoveryFailedHandler(std::function<void()> handler) {
        m_recoveryFailed = std::move(handler);
    }

    // Whether the port was given up after a failed recovery. From then on no exchange
    // transmits, waits or reopens the port, so that the click that lost it comes to its end at
    // once, with no further message; the next connect attempt starts afresh.
    bool portLost() const { return m_portLost; }
    void clearPortLost() { m_portLost = false; }

    // Whether an exchange waits for its reply now, so that one that wants to start after it
    // can wait its turn.
    bool waiting() const { return m_current != 0; }
    // How many exchanges have sent their command so far: more than one more after an exchange
    // means another ran inside its wait, and the reply may be that one's.
    quint64 exchanges() const { return m_exchanges; }
    // The longest a reply has taken so far, in seconds from its command to its line end: how
    // slowly the box answers.
    double slowestReply() const { return m_slowestReply; }

    // Where the last exchange's reply ended: Response holds its characters without line ends,
    // and a box may send more right behind its reply, which a burst brings into the same
    // Response. The length of Response at the reply's first line end (-1 while none came), and
    // what came after that line end (and the LF of a CR LF) before the exchange ended, line
    // ends included.
    qsizetype firstLineLength() const { return m_firstLineLength; }
    const QString& afterFirstLine() const { return m_afterFirstLine; }
    // Whether the last character reception handled, into a reply or to the display, was no
    // line end: a line is on its way, and what comes next up to its end is the rest of it.
    bool midLine() const { return m_midLine; }
    // What has come so far of the line the box is sending (empty after a line end), whether it
    // went to the display or into a reply; no more than kMaxLine characters of it.
    QStringView lineSoFar() const { return m_line; }
    // Whether the last exchange ended with a line on its way: what reaches the display next, up
    // to a line end, is the rest of a line that began in its reply.
    bool endedMidLine() const { return m_endedMidLine; }

  private:
    bool runStep(const std::function<int()>& step);
    void giveUpPort();
    // At a CR: whether to wait for an LF that may follow it (see MSComm1_OnComm).
    bool waitAfterCr(int16_t waiting) const;
    template <typename Done> void pumpUntil(double start, float Wartezeit, Done done);
    // Follows the line that the character continues or ends, to the display or the reply.
    void lineGoesOn(const QString& ch);
    // Whether the line that a line end ends is the box's own: not the reply.
    bool ownLineEnds() const;
    // The line that has come so far of the exchange's reply goes to the display instead.
    void showLineOfReply(const QString& lineEnd);

    ComPort& m_port;
    FormState& m_state;
    ReceiveSink& m_display;
    MessageBoxes& m_messages;
    const Clock& m_clock;
    std::function<void()> m_recoveryFailed;
    bool m_shutDown = false;
    bool m_portLost = false;
    double m_slowestReply = 0;
    // Each exchange gets a number; the one now waiting, and the one whose reply's CR is being
    // waited after (0: none).
    quint64 m_exchanges = 0;
    quint64 m_current = 0;
    quint64 m_crWaitOf = 0;
    qsizetype m_firstLineLength = -1;
    QString m_afterFirstLine;
    bool m_midLine = false;
    bool m_endedMidLine = false;
    // The line the box is sending, from its first character to the latest, whether they went
    // to the display or to a reply: a line that began before an exchange is judged whole.
    QString m_line;
    bool m_lineTooLong = false;
    // Where it begins in Response and in m_afterFirstLine: before that, what came of it went to
    // the display.
    qsizetype m_lineInResponse = 0;
    qsizetype m_lineInAfter = 0;
    // The waiting exchange's own lines.
    const OwnLines* m_own = nullptr;
    // Whether the last character was a CR that went to the display: one that ended a line
    // between exchanges, or a line of the box's own during one. An LF right behind it is the
    // same line's end, in an exchange that knows own lines, and behind an own line in any.
    enum class ShownCr { None, Between, Own };
    ShownCr m_shownCr = ShownCr::None;
};
