#pragma once

#include "commands/composerfields.h"
#include "commands/replylines.h"
#include "commands/sendlinetext.h"
#include "link/exchange.h"
#include "tests/support/link/fakes.h"

#include <QStringList>
#include <array>
#include <functional>

// What the commands show, one line per change in the order it happens, and the messages among
// them:
//   result 2 K00+0012.345    rewrite Kanal 12    reply E,1103
//   message ComPort 1 Fehler: ...
// Received characters are not recorded line by line: they collect in `received`.
struct ViewRecord {
    QStringList lines;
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

// What the example commands, the composer and the send line show and read in the window,
// recording every change and keeping the state it leaves.
class RecordingCommandsView : public ComposerFields,
                              public SendLineText,
                              public ReceiveSink,
                              public ReplyLines {
  public:
    explicit RecordingCommandsView(ViewRecord& record) : m_record(record) {}

    // what the view shows now
    std::array<QString, 3> results; // as the examples report them
    std::array<QString, 3> fields;  // Kanal, FNum, Anzahl
    bool foot = false;
    QString sendLine;
    QString received; // raw, as it would reach the receive display
    QStringList replies;
    // What a rewrite of a field does besides: the window reports it as a change of the text.
    std::function<void(Field)> rewritten;

    void exampleResult(int index, const QString& text) {
        results.at(index) = text;
        record(QStringLiteral("result %1 %2").arg(index + 1).arg(text));
    }

    QString text(Field field) const override { return fields.at(field); }
    void rewrite(Field field, const QString& text) override {
        static const char* const names[] = {"Kanal", "FNum", "Anzahl"};
        fields.at(field) = text;
        record(QStringLiteral("rewrite %1 %2").arg(names[field], text));
        if (rewritten) rewritten(field);
    }
    bool footSwitch() const override { return foot; }

    QString text() const override { return sendLine; }

    void AppendToDisplay(const QString& text) override { received += text; }
    void AppendReplyLine(const QString& text) override {
        replies << text;
        record("reply " + text);
    }

  protected:
    void record(const QString& line) { m_record.lines << line; }

  private:
    ViewRecord& m_record;
};
