#pragma once

#include "commands/examples.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>

// Where the connection to the box stands, and what the window shows of it: the status line,
// the button Verbinden, the port field, the example buttons and their results, the composer's
// frame and the frames for commands and replies. A caption or status the program has not set
// yet is empty: the control still shows the one it was designed with.
struct ConnectionState {
    enum Phase { Unconnected, Attempting, Connected };

    Phase phase = Unconnected;
    int16_t port = 0; // the box's port while connected
    // The box as it was found, while connected.
    QString boxIdent;
    QString boxMode;
    QString boxFormat;

    QString status;
    QString connectCaption;
    bool connectEnabled = true;
    bool portChoiceEnabled = true;
    std::array<QString, kExampleCount> exampleCaptions; // Anf1, Anf2, Anf3
    std::array<QString, kExampleCount> exampleResults;  // Beispiel1, Beispiel2, Beispiel3
    bool examplesEnabled = false;
    bool composerShown = false;
    // The example, receive and send frames, with the controls enabled along with them.
    bool commandFramesEnabled = false;
    // The connection ended because its port was lost, not by a click; until the next attempt.
    bool portLost = false;
    // The lost port's device is there again: the status line says so, and a click on it
    // connects again.
    bool reconnectOffered = false;
};

// The connection state, changed only by the steps below, each of which reports the state it
// leaves. Where a step changes several things in an order the user may meet, it reports each
// change. Anything that follows the connection listens to changed().
class Connection : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const ConnectionState& state() const { return m_state; }

    // The port field: a port or "Box suchen" was chosen (caption of Verbinden, then enabled),
    // or the field holds no port.
    void portChosen(const QString& connectCaption);
    void noPortChosen();
    // "Liste aktualisieren": Verbinden is off while the list is refilled, and reads the caption
    // for a port afterwards, still off.
    void refreshStarted();
    void refreshEnded();

    void attemptStarted();
    void formatTestStarted();
    void connected(int16_t port, const QString& ident, const QString& mode, const QString& format,
                   const ExampleSetup& examples);
    // portChosen: whether the port field still names a port, so that Verbinden stays usable.
    void attemptFailed(bool portChosen);
    void disconnected(bool portChosen);
    // The port was lost under the connection: as disconnected, and remembered as such.
    void lost(bool portChosen);
    // The lost port's device is there again: the status line offers to connect, and so does
    // Verbinden.
    void boxReturned();

    // An example button: its result label emptied when it sends, and its decoded reply.
    void exampleResult(int index, const QString& text);

  signals:
    void changed(const ConnectionState& state);

  private:
    void report() { emit changed(m_state); }
    void leave(bool portChosen, bool lost);

    ConnectionState m_state;
};
