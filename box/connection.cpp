#include "connection.h"

#include "texts/texts.h"

void Connection::portChosen(const QString& connectCaption) {
    m_state.connectCaption = connectCaption;
    report();
    m_state.connectEnabled = true;
    report();
}

void Connection::noPortChosen() {
    m_state.connectEnabled = false;
    report();
}

void Connection::refreshStarted() {
    m_state.connectEnabled = false;
    report();
}

void Connection::refreshEnded() {
    m_state.connectCaption = texts::connectCaption();
    report();
}

void Connection::attemptStarted() {
    m_state.phase = ConnectionState::Attempting;
    m_state.portLost = false;
    m_state.reconnectOffered = false;
    m_state.connectEnabled = false;
    m_state.status = texts::searching();
    // The list stays put while an attempt walks it.
    m_state.portChoiceEnabled = false;
    report();
}

void Connection::formatTestStarted() {
    m_state.status = texts::testingFormat();
    report();
}

void Connection::connected(int16_t port, const QString& ident, const QString& mode,
                           const QString& format, const ExampleSetup& examples) {
    m_state.phase = ConnectionState::Connected;
    m_state.port = port;
    m_state.boxIdent = ident;
    m_state.boxMode = mode;
    m_state.boxFormat = format;
    m_state.connectEnabled = true;
    m_state.connectCaption = texts::disconnectCaption();
    m_state.status = texts::connectedStatus(ident, port, format);
    m_state.exampleCaptions = examples.captions;
    // Setting the examples up shows the composer for a box that takes it; it never hides it.
    if (examples.composerShown) m_state.composerShown = true;
    m_state.examplesEnabled = true;
    m_state.commandFramesEnabled = true;
    report();
}

void Connection::attemptFailed(bool portChosen) {
    // Verbinden comes back, and goes off again when no port is chosen (as after every search).
    m_state.connectEnabled = true;
    m_state.portChoiceEnabled = true;
    report();
    m_state.phase = ConnectionState::Unconnected;
    m_state.connectEnabled = portChosen;
    m_state.status = texts::attemptFailed();
    report();
}

void Connection::disconnected(bool portChosen) {
    leave(portChosen, false);
}

void Connection::lost(bool portChosen) {
    leave(portChosen, true);
}

void Connection::boxReturned() {
    m_state.connectEnabled = true;
    m_state.status = texts::boxBackStatus();
    m_state.reconnectOffered = true;
    report();
}

void Connection::leave(bool portChosen, bool lost) {
    m_state.phase = ConnectionState::Unconnected;
    m_state.portLost = lost;
    m_state.reconnectOffered = false;
    m_state.port = 0;
    m_state.boxIdent.clear();
    m_state.boxMode.clear();
    m_state.boxFormat.clear();
    if (!portChosen) m_state.connectEnabled = false;
    m_state.connectCaption = texts::reconnectCaption();
    m_state.status = texts::disconnectedStatus();
    m_state.portChoiceEnabled = true;
    m_state.examplesEnabled = false;
    m_state.exampleResults = {};
    m_state.commandFramesEnabled = false;
    m_state.composerShown = false;
    report();
}

void Connection::exampleResult(int index, const QString& text) {
    m_state.exampleResults.at(index) = text;
    report();
}
