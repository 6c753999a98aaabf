#pragma once

#include <QString>

// The receive display's text, without its widget: lines end with CR, a trim drops the oldest
// line when more line ends are held than are to be kept, and two hard bounds keep a box that
// streams for ever from growing it without end.
class DisplayText {
  public:
    // After a trim the text holds no more than this many line ends beyond those to keep, nor
    // more characters than kMaxChars.
    static constexpr int kLineSlack = 1000;
    static constexpr qsizetype kMaxChars = 64 * 1024;

    // Smaller bounds let a test reach them with small inputs.
    explicit DisplayText(int lineSlack = kLineSlack, qsizetype maxChars = kMaxChars);

    const QString& text() const { return m_text; }
    // The text with each line end as `lineBreak`: CR, LF and CR LF each end one line, as the
    // display shows them.
    QString withLineBreaks(QStringView lineBreak) const;
    int lineEnds() const { return m_lineEnds; }

    // Appends the text as it is; no trimming.
    void append(const QString& text);
    // Appends the text and a CR, then trims to `keep` line ends.
    void appendLine(const QString& text, int keep);
    // Drops the oldest line when the text holds more than `keep` line ends, then applies the
    // hard bounds. Returns whether the text changed.
    bool trim(int keep);
    // Drops the oldest lines until the text holds no more than `keep` line ends, then applies
    // the hard bounds. Returns whether the text changed.
    bool trimAll(int keep);
    void clear();

  private:
    // Drops the oldest lines down to `keep` line ends.
    void dropOldestLines(int keep);
    void applyCharacterBound();

    int m_lineSlack;
    qsizetype m_maxChars;
    QString m_text;
    int m_lineEnds = 0; // CRs in m_text
};
