#pragma once

#include "check/checkoptions.h"
#include "check/checkview.h"
#include "measure/measurements.h"
#include "measure/reading.h"
#include "texts/clitexts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Clock;
class ComPort;
class PortDirectory;

// One exchange of the check and what came of it.
struct CheckStep {
    QString command;      // exactly as sent, its CR included
    QString reply;        // what arrived, without its line end
    QString text;         // what the window shows for it: the decoded reply for an example
    double ms = 0;        // from the click (or Enter) to its end
    bool lineEnd = false; // the reply ended with a line end within the wait
    bool ok = false;
    texts::Reason why;         // why it failed, in a few words; empty when ok
    bool couldNotTest = false; // failed for the bench's sake: the port lost, the check ended
    QString name;              // "Beispiel 1: Firmwareversion der Box", "Kanal 5 #3", ...
    QDateTime started;         // when it was sent, local time
    // The reading the reply is, for a command that asks a channel; the verdict against the
    // channel's limits.
    std::optional<Reading> reading;
    Verdict verdict = Verdict::Unjudged;
};

// Something the check could not do that belongs to no step.
struct CheckError {
    QString name; // what it was asked to do: "--compose 5,179,1", "--log FILE"
    texts::Reason text;
    bool couldNotTest = false; // the bench's trouble (a file, a signal), not the box's
};

// A time the check's port was lost and the check waited for its device to come back
// (--reconnect).
struct CheckGap {
    int16_t port = 0;
    QString device;     // the device that was lost
    QDateTime lost;     // local time
    QDateTime back;     // when its device was there again; invalid when it did not come in time
    double seconds = 0; // from the loss to the return, or as long as the check waited in vain
    bool reconnected = false; // the box was connected again
};

// What a check found.
struct CheckResult {
    enum class Outcome { Pass, Fail, Error };
    Outcome outcome = Outcome::Fail;
    texts::Reason why; // for a fail or an error, the first reason

    bool connected = false;
    int16_t port = 0; // the port of the box, or the one port tried; 0 for a search without a box
    QString device;   // the device behind it; empty when there is none
    QString box;      // the box's identification; only when connected
    QString mode;     // BoxMode
    QString format;   // BoxFormat; empty when no box was found
    texts::Reason connectWhy;         // why connecting failed; empty when it did not
    bool connectCouldNotTest = false; // the port could not be used, or the check was ended
    double connectMs = 0;
    QList<CheckStep> steps;
    QList<CheckMessage> messages;
    QList<CheckError> errors;
    QList<CheckGap> gaps;
    Measurements measurements; // the readings of every step that asked a channel
    QDateTime started;         // local time
    double durationMs = 0;
    QList<QPair<QString, QString>> properties;

    bool pass() const { return outcome == Outcome::Pass; }
    // Sets outcome and why from what was found: an error where the bench could not test, else
    // a failure where the box failed anything.
    void conclude();
};

// Checks a box with the window's own code and no window: connects (or searches) as Verbinden
// does, presses the example buttons, makes each exchange of `actions` as the send line or the
// composer does, asks the channels of --measure, as many rounds as asked, and disconnects.
// `told` hears each message as it comes, and each error of the check's own as a message
// without a title.
class BoxCheck {
  public:
    // Told as each step ends: the step, how many have ended and how many there are.
    using StepDone = std::function<void(const CheckStep&, qsizetype done, qsizetype total)>;

    BoxCheck(ComPort& port, const PortDirectory& directory, const Clock& clock,
             CheckMessages::Told told);
    void setStepDone(StepDone done) { m_stepDone = std::move(done); }
    CheckResult run(const CheckOptions& options);
    // com: the port to connect to, or 0 to search every listed port.
    CheckResult run(int16_t com, const QList<CheckAction>& actions);
    // Ends the check that runs as soon as it can, also from inside a wait or a connection
    // under way: nothing more is sent, the port is closed, nothing more is told, and the check
    // ends with `why` among its errors. Before run(), run() ends at once.
    void interrupt(const texts::Reason& why);

  private:
    class Session;
    Session* m_session = nullptr; // the check that runs
    texts::Reason m_interrupted;
    ComPort& m_port;
    const PortDirectory& m_directory;
    const Clock& m_clock;
    CheckMessages::Told m_told;
    StepDone m_stepDone;
};
