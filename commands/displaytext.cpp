#include "displaytext.h"

#include "texts/chars.h"

#include <algorithm>

DisplayText::DisplayText(int lineSlack, qsizetype maxChars)
    : m_lineSlack(std::max(lineSlack, 0)), m_maxChars(std::max<qsizetype>(maxChars, 0)) {}

void DisplayText::append(const QString& text) {
    m_text += text;
    m_lineEnds += int(text.count(CR));
}

void DisplayText::appendLine(const QString& text, int keep) {
    m_text += text + CR;
    m_lineEnds += int(text.count(CR)) + 1;
    trim(keep);
}

bool DisplayText::trim(int keep) {
    keep = std::max(keep, 0); // a text cannot hold fewer line ends
    const qsizetype before = m_text.size();
    if (m_lineEnds > keep) {
        // One call drops one line: a surplus goes with later calls.
        m_text.remove(0, m_text.indexOf(CR) + 1);
        --m_lineEnds;
    }
    // Calls that leave a surplus again and again, or a box that never sends a CR, would let the
    // text grow without end: past a hard bound, drop the oldest lines down to `keep` at once,
    // or the oldest characters.
    if (m_lineEnds - keep > m_lineSlack) dropOldestLines(keep);
    applyCharacterBound();
    return m_text.size() != before;
}

bool DisplayText::trimAll(int keep) {
    keep = std::max(keep, 0);
    const qsizetype before = m_text.size();
    dropOldestLines(keep);
    applyCharacterBound();
    return m_text.size() != before;
}

void DisplayText::dropOldestLines(int keep) {
    qsizetype cut = 0;
    for (; m_lineEnds > keep; --m_lineEnds)
        cut = m_text.indexOf(CR, cut) + 1;
    m_text.remove(0, cut);
}

void DisplayText::applyCharacterBound() {
    if (m_text.size() <= m_maxChars) return;
    m_text.remove(0, m_text.size() - m_maxChars);
    m_lineEnds = int(m_text.count(CR));
}

QString DisplayText::withLineBreaks(QStringView lineBreak) const {
    QString out;
    out.reserve(m_text.size());
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QChar c = m_text.at(i);
        if (c != CR && c != LF) {
            out += c;
            continue;
        }
        out += lineBreak;
        if (c == CR && i + 1 < m_text.size() && m_text.at(i + 1) == LF) ++i;
    }
    return out;
}

void DisplayText::clear() {
    m_text.clear();
    m_lineEnds = 0;
}
