#pragma once

#include "commands/displaytext.h"
#include "commands/replylines.h"
#include "link/exchange.h"

#include <QObject>
#include <QString>

class QLabel;
struct FormState;

// The receive display: a bounded terminal-like text whose lines end with CR. It keeps the text
// itself (DisplayText) and shows it in the label, where CR, LF and CR LF each break a line.
class ReceiveDisplay : public QObject, public ReceiveSink, public ReplyLines {
    Q_OBJECT
  public:
    // However the box streams, the text never holds more than this many line ends beyond
    // DisplayLines, nor more characters than kMaxChars.
    static constexpr int kLineSlack = DisplayText::kLineSlack;
    static constexpr qsizetype kMaxChars = DisplayText::kMaxChars;

    ReceiveDisplay(QLabel* Anzeige, const FormState& state, QObject* parent = nullptr);

    const QString& text() const { return m_text.text(); }
    // The text with each line end as `lineBreak`, as the label shows it.
    QString withLineBreaks(QStringView lineBreak) const { return m_text.withLineBreaks(lineBreak); }

    void AppendToDisplay(const QString& text) override;
    void AppendReplyLine(const QString& text) override;
    // Drops the oldest line when the display holds more line ends than DisplayLines: one line
    // per call, so a window made much lower loses its surplus with later appends.
    void TrimDisplay();
    void TrimAfterBatch() override;
    void ClearAnzeige_Click();

  private:
    void changed();
    void show();

    QLabel* m_Anzeige;
    const FormState& m_state;
    DisplayText m_text;
    bool m_showPending = false;
};
