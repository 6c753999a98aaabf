#pragma once

#include "measure/measurements.h"
#include "measure/reading.h"
#include "measure/readingstore.h"
#include "measure/replytiming.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class Clock;
class Exchange;
struct FormState;

// One request of a channel and what came of it.
struct RunStep {
    int channel = 0;
    qint64 round = 0; // from 1
    QString command;  // exactly as sent
    // The line taken as the channel's reply, without its line end; what came before the wait
    // ended when no line came.
    QString reply;
    bool lineEnd = false; // the reply line came within the wait
    double ms = 0;        // from sending the command to the end of the step
    QDateTime started;    // UTC
    Reading reading;      // the channel's reading: its value, or why there is none
    Verdict verdict = Verdict::Error;
    // Lines that came and are no reply to it: those since the step before and those of other
    // channels that came before its reply (a late reply to an earlier request, the rest of a
    // line cut off by a wait, or the box's own), and those that came right behind it.
    QStringList before;
    QStringList after;
};

// A measurement, for the window and boxtest-check alike: asks the connected box for a reading of
// each chosen channel, one after the other, round after round, each through the one exchange
// (Wait4Com) and never while another exchange waits; listening ("Mithören"), takes each line the
// box sends of its own accord as a reading too, of the channel the line names. Every reading is
// judged against its channel's limits, counted in its statistics and kept for saving.
//
// A reply is the asked channel's reading only when it can be: a line that names another channel
// is no reply to this request (another channel's late reply, or a line the box sent of its own
// accord) and the step waits on, for the rest of its wait, for a line that names its channel or
// none; a step whose wait ends without one is its channel's error. A reply that names no
// channel is checked by timing instead (ReplyTiming): once a reply has failed to come, a line
// right behind a reply shows the reply was an earlier command's, and that step is its channel's
// error too. Nothing that came late is ever counted for another channel.
//
// A round starts (sends its first command) `interval` after the one before it started, at once
// when that one took longer, and never before the exchange is free; with an interval of 0 the
// channels are asked as fast as the box answers. The run ends after its rounds, on stop(), when
// the port is lost (the exchange has told the user), or when the box can no longer be asked.
class MeasureRun : public QObject {
    Q_OBJECT
  public:
    enum class End { Done, Stopped, PortLost, NoBox };
    using Now = std::function<QDateTime()>;
    // The example buttons' wait for a reply.
    static constexpr float kWait = 3.0f;
    // How soon to look again while another exchange waits.
    static constexpr std::chrono::milliseconds kBusyRetry{10};

    MeasureRun(Exchange& exchange, FormState& state, const Clock& clock,
               Now now = &QDateTime::currentDateTimeUtc, QObject* parent = nullptr);

    // Each channel once, as ChannelList::parse gives them.
    void setChannels(const QList<int>& channels) { m_channels = channels; }
    QList<int> channels() const { return m_channels; }
    // How many rounds; 0 asks until stopped.
    void setRounds(qint64 rounds) { m_rounds = rounds; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    // The maker number a Zelk box is asked with (ChannelRequest).
    void setMaker(int maker) { m_maker = maker; }
    int maker() const { return m_maker; }
    void setListening(bool listening) { m_listening = listening; }
    bool listening() const { return m_listening; }
    // How long each request waits for its reply.
    void setWait(float seconds) { m_wait = seconds; }

    // Starts asking and listening. False, and nothing starts, when there is nothing to do (no
    // channel, not listening) or the connected box cannot be asked a chosen channel.
    bool start();
    void stop() { finish(End::Stopped); }
    bool running() const { return m_running; }
    // The round that runs (from 1), or the last one.
    qint64 round() const { return m_round; }

    // A character the box sent while no command waited, as reception hands it to the display.
    void heard(const QString& text);

    // The limits and statistics of every channel: limits set here judge the readings to come.
    Measurements& measurements() { return m_measurements; }
    const Measurements& measurements() const { return m_measurements; }
    // Every reading with its verdict, for saving.
    const ReadingStore& kept() const { return m_kept; }
    // The statistics and the kept readings start afresh; the limits stay.
    void resetStatistics();
    // Whether a reply may be on its way: the other exchanges of a program that runs this one
    // (an example's, say) tell it what they saw and ask it how long to listen.
    ReplyTiming& timing() { return m_timing; }
    // The lines that came since the last step and belong to none (those that came after the
    // run's last step, once it has ended).
    QStringList takeStray() { return std::exchange(m_between, {}); }
    // Counts a reading that came another way (an example button's reply, say) as the run counts
    // its own, and returns its verdict.
    Verdict take(const Reading& reading);

  signals:
    void started();
    void roundStarted(qint64 round);
    // The channel's command is about to be sent.
    void asking(int channel);
    // Each reading the run counts, asked or heard, with its verdict.
    void readingTaken(const Reading& reading, Verdict verdict);
    // Each request, after its reading was taken.
    void stepDone(const RunStep& step);
    void roundDone(qint64 round);
    void stopped(MeasureRun::End end);

  private:
    // What the lines the box sends while no command waits are, to the step that runs.
    enum class Lines {
        Own,       // between steps: its own lines, or late replies
        Awaited,   // a step waits on for its reply
        Following, // right behind a step's reply
    };
    // Most lines a step keeps of those that are no reply to it.
    static constexpr qsizetype kMaxStray = 20;

    void askNext();
    bool askable() const;
    // Waits on, for the rest of the step's wait, for a line that is the step's reply.
    void waitOn(RunStep& step, double start, const QString& after);
    // Takes what followed the reply, and listens after a reply that cannot tell whose it is
    // while a reply may be on its way. True when a line behind it shows it was an earlier
    // command's.
    bool follow(RunStep& step, const QString& after);
    void finishStep(RunStep& step, bool earlier);
    void scheduleNext();
    void finish(End end);
    // Lines from a text that starts a new line.
    void feed(const QString& text);
    // A line the box sent while no command waited for it.
    void takeLine(const QString& line);
    void takeOwnLine(const QString& line);
    bool alive(quint64 run) const { return run == m_run && m_running; }

    Exchange& m_exchange;
    FormState& m_state;
    const Clock& m_clock;
    Now m_now;
    QList<int> m_channels;
    qint64 m_rounds = 0;
    std::chrono::milliseconds m_interval{0};
    int m_maker;
    bool m_listening = false;
    float m_wait = kWait;
    bool m_running = false;
    quint64 m_run = 0; // each start() begins a new run
    qsizetype m_next = 0;
    qint64 m_round = 0;
    double m_roundStart = 0;
    QTimer m_timer;
    Measurements m_measurements;
    ReadingStore m_kept;
    ReplyTiming m_timing;
    QString m_line;              // what the box has sent of its own accord since its last line end
    quint64 m_lineExchanges = 0; // exchanges when its last character came
    bool m_restOfLine = false;   // what comes up to the next line end began in a reply
    // While a step waits on or listens after its reply: its channel, the line it waits for,
    // where the other lines go, and whether one showed its reply was an earlier command's.
    Lines m_lines = Lines::Own;
    QStringList m_between; // lines since the last step that belong to none
    int m_awaited = 0;
    std::optional<QString> m_awaitedLine;
    QStringList* m_stray = &m_between;
    bool m_earlier = false;
};
