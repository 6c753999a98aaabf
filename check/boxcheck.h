#pragma once

#include "check/checkoptions.h"
#include "check/checkview.h"

#include <QList>
#include <QString>
#include <QStringList>

class BoxLogic;
class Clock;
class ComPort;

// One exchange of the check and what came of it.
struct CheckStep {
    QString command;      // exactly as sent, its CR included
    QString reply;        // what arrived, without its line end
    QString text;         // what the window shows for it: the decoded reply for an example
    double ms = 0;        // from the click (or Enter) to its end
    bool lineEnd = false; // the reply ended with a line end within the wait
    bool ok = false;
    QString why; // why it failed, in a few words; empty when ok
};

// What a check found.
struct CheckResult {
    bool pass = false;
    bool connected = false;
    int16_t port = 0; // the port of the box, or the one port tried; 0 for a search without a box
    QString device;   // the device behind it; empty when there is none
    QString box;      // the box's identification; only when connected
    QString mode;     // BoxMode
    QString format;   // BoxFormat; empty when no box was found
    QList<CheckStep> steps;
    QList<CheckMessage> messages;
    QStringList errors; // what the check could not do (a --compose for a box of another kind)
};

// Checks a box with the window's own code and no window: connects (or searches) as Verbinden
// does, presses the three example buttons, makes each exchange of `actions` as the send line
// or the composer does, and disconnects. `told` hears each message as it comes, and each error
// of the check's own as a message without a title.
class BoxCheck {
  public:
    BoxCheck(ComPort& port, const Clock& clock, CheckMessages::Told told);
    // com: the port to connect to, or 0 to search every listed port.
    CheckResult run(int16_t com, const QList<CheckAction>& actions);
    // Ends the check that runs as soon as it can, also from inside a wait or a connection
    // under way: nothing more is sent, the port is closed, nothing more is told, and the check
    // fails with `why` among its errors. Before run(), run() ends at once.
    void interrupt(const QString& why);

  private:
    BoxLogic* m_box = nullptr;           // of the check that runs
    CheckMessages* m_messages = nullptr; // of the check that runs
    QString m_interrupted;
    ComPort& m_port;
    const Clock& m_clock;
    CheckMessages::Told m_told;
};
