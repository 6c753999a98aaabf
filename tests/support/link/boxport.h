#pragma once

#include "link/clock.h"
#include "link/codepage.h"
#include "tests/support/link/fakes.h"
#include "tools/boxsim/boxmodel.h"

#include <QMap>
#include <QTimer>

// A port with a simulated box behind some of its numbers, without a process or a terminal:
// what output() sends reaches the box at once, and its reply lines arrive on a later turn of the
// event loop, as from a line. Which numbers open is FakeComPort's openErrors; a number that
// opens without a box is a silent line. A script, where set, answers in place of the boxes.
class BoxPort : public FakeComPort {
  public:
    QMap<int, BoxModel> boxes;     // port -> the box on it
    QMap<QString, QString> script; // text of one output() -> what arrives in reply, line end too
    // Text of one output() -> how many seconds of `clock` pass before its reply arrives; the
    // others arrive on the next turn of the event loop.
    QMap<QString, double> delays;
    const Clock* clock = nullptr;
    QString eol = QStringLiteral("\r\n");
    QMap<int, QString> sentTo; // port -> everything output() there

    int output(const QString& text) override {
        const int error = FakeComPort::output(text);
        if (error) return error;
        const int16_t port = commPort();
        sentTo[port] += text;
        QString reply = script.value(text);
        if (auto box = boxes.find(port); script.isEmpty() && box != boxes.end())
            for (const std::string& line : box->receive(toCp1252(text).toStdString()))
                reply += fromCp1252(QByteArray::fromStdString(line)) + eol;
        if (reply.isEmpty()) return 0;
        if (delays.contains(text) && clock) {
            arriveAt(clock->seconds() + delays.value(text), port, reply);
            return 0;
        }
        QTimer::singleShot(0, this, [this, port, reply] {
            if (isOpen() && commPort() == port) arrive(reply);
        });
        return 0;
    }
    // What is waiting goes with the line it came on.
    void close() override {
        FakeComPort::close();
        incoming.clear();
    }
    // Characters arrive on the line, as a box sends them of its own accord.
    void arrive(const QString& text) {
        incoming += text;
        emit onComm();
    }

  private:
    // Looks on every turn of the event loop whether the clock has come to `due`.
    void arriveAt(double due, int16_t port, const QString& reply) {
        auto* turn = new QTimer(this);
        turn->setInterval(0);
        connect(turn, &QTimer::timeout, this, [=, this] {
            if (clock->seconds() < due) return;
            turn->deleteLater();
            if (isOpen() && commPort() == port) arrive(reply);
        });
        turn->start();
    }
};

// A clock for waits on a fake line: a thousand turns of the event loop make a second. A wait
// then ends after as many turns as it has milliseconds, quickly and always after the same
// events, and a reply that is waiting is read on the first turn.
class TurnClock : public QObject, public Clock {
  public:
    double now = 1000;

    TurnClock() {
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, [this] { now += 0.001; });
        m_turn.start();
    }
    double seconds() const override { return now; }

  private:
    QTimer m_turn;
};
