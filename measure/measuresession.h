#pragma once

#include "measure/reading.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class Clock;
class Exchange;
struct FormState;

// A measurement: asks the connected box for a reading of each chosen channel, one after the
// other, round after round, each through the one exchange (Wait4Com, 3.0 s) and never while
// another exchange waits; and, listening ("Mithören"), takes each line the box sends of its own
// accord (a foot switch, a box that streams) as a reading too, of the channel the line names.
// It reports each reading and when it starts and stops; what becomes of them is its
// listeners' affair.
//
// The exchange credits whatever arrives during a wait to the command that waits: a reply that
// names another channel than the one asked is a line the box sent of its own accord, and the
// reply, which follows it, reaches reception. A reply that names no channel is the asked
// channel's.
//
// A round starts (sends its first command) `interval` after the one before it started, at
// once when that one took longer, and never before the exchange is free; with an interval of 0
// the channels are asked as fast as the box answers. A lost port stops the measurement (the
// exchange has told the user); so does stop(), after which a reply still on its way is not
// taken.
class MeasureSession : public QObject {
    Q_OBJECT
  public:
    using Now = std::function<QDateTime()>;
    static constexpr float kWait = 3.0f;
    // How soon to look again while another exchange waits.
    static constexpr std::chrono::milliseconds kBusyRetry{10};

    MeasureSession(Exchange& exchange, FormState& state, const Clock& clock,
                   Now now = &QDateTime::currentDateTimeUtc, QObject* parent = nullptr);

    // Each channel once, as ChannelList::parse gives them.
    void setChannels(const QList<int>& channels) { m_channels = channels; }
    QList<int> channels() const { return m_channels; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    // The maker number a Zelk box is asked with (ChannelRequest).
    void setMaker(int maker) { m_maker = maker; }
    int maker() const { return m_maker; }
    void setListening(bool listening) { m_listening = listening; }
    bool listening() const { return m_listening; }

    // Starts asking and listening. False, and nothing starts, when there is nothing to do (no
    // channel, not listening) or the connected box cannot be asked a chosen channel.
    bool start();
    void stop();
    bool running() const { return m_running; }

    // A character the box sent while no command waited, as reception hands it to the display
    // (ReceiveTap's listener).
    void heard(const QString& text);

  signals:
    void started();
    void stopped();
    // The channel's command is about to be sent.
    void asking(int channel);
    void readingTaken(const Reading& reading);

  private:
    void askNext();
    bool askable() const;
    // A line the box sent of its own accord.
    void takeOwnLine(const QString& line);

    Exchange& m_exchange;
    FormState& m_state;
    const Clock& m_clock;
    Now m_now;
    QList<int> m_channels;
    std::chrono::milliseconds m_interval{0};
    int m_maker;
    bool m_listening = false;
    bool m_running = false;
    quint64 m_run = 0; // each start() begins a new run
    qsizetype m_next = 0;
    double m_roundStart = 0;
    QTimer m_timer;
    QString m_line;              // what the box has sent of its own accord since its last line end
    quint64 m_lineExchanges = 0; // exchanges when its last character came
};
