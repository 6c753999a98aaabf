#pragma once

#include "box/connection.h"
#include "box/portlist.h"
#include "commands/composerfields.h"
#include "commands/replylines.h"
#include "commands/sendlinetext.h"
#include "link/exchange.h"
#include "link/messageboxes.h"

#include <QList>
#include <QStringList>
#include <array>
#include <functional>

class ComPort;
class PortDirectory;

// The window as boxtest-check plays it: it records the connection states the window would
// show and the replies it would display, for the report, and keeps what the user would have
// chosen and typed, as the check sets it.
class CheckView final : public ComposerFields,
                        public SendLineText,
                        public ReceiveSink,
                        public ReplyLines {
  public:
    // chosen and typed by the check
    QString port; // the port field: "Com N", "Box suchen", or empty after a search
    std::array<QString, 3> fields;
    bool foot = false;
    QString sendLine;

    // what the window would show
    QString lastReply; // the last line the composer or the send line appended
    // What the box sent while no command waited for its reply, since it was last taken: at
    // most kMaxLate characters, the first.
    static constexpr qsizetype kMaxLate = 200;
    QString late;

    void record(const ConnectionState& state) { m_shown = state; }
    // The state the window would show now: the one the connection reported last.
    const ConnectionState& shown() const { return m_shown; }

    QString text(Field field) const override { return fields.at(field); }
    void rewrite(Field field, const QString& text) override { fields.at(field) = text; }
    bool footSwitch() const override { return foot; }

    QString text() const override { return sendLine; }

    // What the box sends while no command waits belongs to no step: a reply come too late.
    void AppendToDisplay(const QString& text) override {
        late += text.left(kMaxLate - late.size());
    }
    void AppendReplyLine(const QString& text) override { lastReply = text; }

  private:
    ConnectionState m_shown;
};

// A message as the check met it, and the button that answered it.
struct CheckMessage {
    QString title;
    QString text;
    QString detail;
    int flags = 0;
    int answer = 0;
};

// Message boxes without a window: each is told as it comes and answered with its default
// button, as a user who presses Enter would.
class CheckMessages final : public MessageBoxes {
  public:
    using Told = std::function<void(const CheckMessage&)>;
    explicit CheckMessages(Told told) : m_told(std::move(told)) {}

    int show(const Message& message) override;
    // From now on messages are answered with their default and neither told nor kept: what an
    // interrupted check still meets is no finding.
    void silence() { m_silent = true; }

    QList<CheckMessage> shown;

  private:
    Told m_told;
    bool m_silent = false;
};

// The port list a search walks, probed as the window probes it. A port behind the network
// that the search could not reach is told as it passes it by, on a line of its own.
class CheckPortList final : public PortList {
  public:
    CheckPortList(ComPort& port, const PortDirectory& directory, MessageBoxes& messages,
                  CheckView& view, CheckMessages::Told told = {})
        : m_port(port), m_directory(directory), m_messages(messages), m_view(view),
          m_told(std::move(told)) {}

    QString chosenPort() const override { return m_view.port; }
    void FillPortList() override;
    QStringList portEntries() const override { return m_entries; }
    void leaveOut(int16_t port, const QString& reason, const QString& detail) override;

  private:
    ComPort& m_port;
    const PortDirectory& m_directory;
    MessageBoxes& m_messages;
    CheckView& m_view;
    CheckMessages::Told m_told;
    QStringList m_entries;
};
