#pragma once

#include "box/connection.h"
#include "box/portlist.h"
#include "commands/composerfields.h"
#include "commands/replylines.h"
#include "commands/sendlinetext.h"
#include "link/exchange.h"
#include "link/portlisting.h"
#include "tests/support/link/fakes.h"
#include "texts/texts.h"

#include <QList>
#include <QStringList>
#include <array>

// What the box logic reports, as the user meets it: one line for each state whose phase or
// status text differs from the one before, the messages among them, and the composer's and
// the send line's doings:
//   attempting: Box wird gesucht!       message Box Suche: Es wurde keine Box gefunden!
//   connected: MUX-8 V3.2 an Com 1 ...  unconnected: Verbindung zur Box ist beendet!
//   rewrite Kanal 12                    reply E,1103
// Every state reported is kept in `states`; received characters collect in `received`.
struct ViewRecord {
    QStringList lines;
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
    // The lines that begin with one of the prefixes, in order.
    QStringList only(const QStringList& prefixes) const {
        QStringList out;
        for (const QString& line : lines)
            for (const QString& prefix : prefixes)
                if (line.startsWith(prefix)) {
                    out << line;
                    break;
                }
        return out;
    }
};

// Message boxes that join the record; answered from FakeMessageBoxes' script.
class RecordingMessages : public FakeMessageBoxes {
  public:
    explicit RecordingMessages(ViewRecord& record) : m_record(record) {}
    int show(const Message& m) override {
        m_record.lines << "message " + m.title + ": " + m.text;
        return FakeMessageBoxes::show(m);
    }

  private:
    ViewRecord& m_record;
};

// The composer's fields, the send line and the receive display as the box logic sees them,
// recording what it changes there.
class RecordingView : public ComposerFields,
                      public SendLineText,
                      public ReceiveSink,
                      public ReplyLines {
  public:
    explicit RecordingView(ViewRecord& record) : m_record(record) {}

    std::array<QString, 3> fields; // Kanal, FNum, Anzahl
    bool foot = false;
    QString sendLine;
    QString received; // raw, as it would reach the receive display
    QStringList replies;
    // What a rewrite of a field does besides: the window reports it as a change of the text.
    std::function<void(Field)> rewritten;

    QString text(Field field) const override { return fields.at(field); }
    void rewrite(Field field, const QString& text) override {
        static const char* const names[] = {"Kanal", "FNum", "Anzahl"};
        fields.at(field) = text;
        m_record.lines << QStringLiteral("rewrite %1 %2").arg(names[field], text);
        if (rewritten) rewritten(field);
    }
    bool footSwitch() const override { return foot; }

    QString text() const override { return sendLine; }

    void AppendToDisplay(const QString& text) override { received += text; }
    void AppendReplyLine(const QString& text) override {
        replies << text;
        m_record.lines << "reply " + text;
    }

  private:
    ViewRecord& m_record;
};

// The port field and the list a search walks: probed into entries, no entry chosen afterwards.
class RecordingPortList : public PortList {
  public:
    RecordingPortList(ComPort& port, MessageBoxes& messages) : m_port(port), m_messages(messages) {}
    QString port; // the port field's text; the test chooses it
    int fills = 0;
    QString chosenPort() const override { return port; }
    void FillPortList() override {
        ++fills;
        m_entries = PortListing::probe(m_port, m_messages).entries();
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
    MessageBoxes& m_messages;
    QStringList m_entries;
};
