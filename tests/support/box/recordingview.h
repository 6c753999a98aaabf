#pragma once

#include "box/connection.h"
#include "box/portlist.h"
#include "link/portlisting.h"
#include "tests/support/commands/recordingcommands.h"
#include "texts/texts.h"

#include <QList>
#include <QStringList>

// The record of the commands with what the box logic reports besides, as the user meets it:
// one line for each state whose phase or status text differs from the one before, among the
// messages:
//   attempting: Box wird gesucht!       message Box Suche: Es wurde keine Box gefunden!
//   connected: MUX-8 V3.2 an Com 1 ...  unconnected: Verbindung zur Box ist beendet!
// Every state reported is kept in `states`.
struct ConnectionRecord : ViewRecord {
    QList<ConnectionState> states;

    void reported(const ConnectionState& s) {
        if (states.isEmpty() || s.phase != states.last().phase || s.status != states.last().status)
            lines << phaseName(s.phase) + ": " + s.status;
        states << s;
    }
    static QString phaseName(ConnectionState::Phase phase) {
        switch (phase) {
        case ConnectionState::Attempting:
            return QStringLiteral("attempting");
        case ConnectionState::Connected:
            return QStringLiteral("connected");
        default:
            return QStringLiteral("unconnected");
        }
    }
};

// The port field and the list a search walks: probed into entries, no entry chosen afterwards.
class RecordingPortList : public PortList {
  public:
    RecordingPortList(ComPort& port, const PortDirectory& directory, MessageBoxes& messages)
        : m_port(port), m_directory(directory), m_messages(messages) {}
    QString port; // the port field's text; the test chooses it
    int fills = 0;
    QString chosenPort() const override { return port; }
    void FillPortList() override {
        ++fills;
        m_entries = PortListing::probe(m_port, m_directory, m_messages).entries();
        port.clear();
    }
    QStringList portEntries() const override { return m_entries; }
    // Probes in the background that run: each that ends takes its port out of the list.
    QList<int16_t> probes;
    bool probing() const override { return !probes.isEmpty(); }
    void probeEnds(int16_t port) {
        probes.removeOne(port);
        m_entries.removeOne(texts::portEntry(port));
    }
    // Each port a search left out, with its reason.
    QStringList leftOut;
    void leaveOut(int16_t port, const QString& reason, const QString& detail) override {
        leftOut << texts::portEntry(port) + ": " + reason + " [" + detail + "]";
    }

  private:
    ComPort& m_port;
    const PortDirectory& m_directory;
    MessageBoxes& m_messages;
    QStringList m_entries;
};
