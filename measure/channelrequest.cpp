#include "channelrequest.h"

#include "commands/composer.h"
#include "link/formstate.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <algorithm>
#include <optional>

namespace ChannelRequest {
int highestChannel(const QString& boxMode) {
    if (boxMode == BoxModes::WithoutCr) return 9; // one character per command
    if (boxMode == BoxModes::WithCr) return 99;
    if (boxMode == BoxModes::Zelk) return 99; // the command's two channel digits
    return 0;
}

QString command(const QString& boxMode, int channel, int maker) {
    if (channel < 1 || channel > highestChannel(boxMode)) return {};
    const QString number = QString::number(channel);
    if (boxMode == BoxModes::WithoutCr) return number;
    if (boxMode == BoxModes::WithCr) return number + CR;
    if (maker < 1 || maker > kHighestMaker) return {};
    return Composer::commandFor(number, false, QString::number(maker), QStringLiteral("1")) + CR;
}

int channelAsked(const QString& command, const QString& boxMode) {
    const auto digits = [](QStringView s) {
        return !s.isEmpty() &&
               std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    int channel = 0;
    if (boxMode == BoxModes::WithoutCr) {
        if (command.size() == 1 && digits(command)) channel = command.toInt();
    } else if (command.endsWith(CR)) {
        const QStringView line = QStringView(command).chopped(1);
        if (boxMode == BoxModes::WithCr) {
            if (line.size() <= 2 && digits(line)) channel = line.toInt();
        } else if (boxMode == BoxModes::Zelk) {
            // 1 CC 111 F MMM NNN; maker 0 asks for the firmware
            if (line.size() == 13 && digits(line) && line[0] == u'1' && line.mid(3, 3) == u"111" &&
                line.mid(7, 3) != u"000")
                channel = line.mid(1, 2).toInt();
        }
    }
    return channel >= 1 && channel <= highestChannel(boxMode) ? channel : 0;
}
} // namespace ChannelRequest

namespace {
// Reads the text item by item; each method leaves the position after what it read.
class ListReader {
  public:
    explicit ListReader(const QString& text) : m_text(text) {}

    void skipBlanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool take(char16_t c) {
        if (atEnd() || m_text[m_pos] != c) return false;
        ++m_pos;
        return true;
    }
    // A channel number as typed, and its value; the value stops growing far above any
    // channel, so that a long number is out of range, not garbage.
    struct Number {
        long value;
        QString typed;
    };
    std::optional<Number> number() {
        const qsizetype start = m_pos;
        long value = 0;
        while (!atEnd() && m_text[m_pos].unicode() >= '0' && m_text[m_pos].unicode() <= '9') {
            value = std::min(value * 10 + (m_text[m_pos].unicode() - '0'), 1000000L);
            ++m_pos;
        }
        if (m_pos == start) return std::nullopt;
        return Number{value, shown(start, m_pos - start)};
    }
    qsizetype pos() const { return m_pos; }
    // What the user typed from `from` on, short enough for a message.
    QString shown(qsizetype from, qsizetype length = -1) const {
        const QString rest = m_text.mid(from, length).trimmed();
        return rest.size() > 12 ? rest.left(12) + QStringLiteral("…") : rest;
    }

  private:
    const QString& m_text;
    qsizetype m_pos = 0;
};
} // namespace

ChannelList ChannelList::parse(const QString& text, const QString& boxMode) {
    const int highest = ChannelRequest::highestChannel(boxMode);
    if (highest == 0) return {{}, texts::noBoxToAsk()};
    if (text.trimmed().isEmpty()) return {{}, texts::noChannels()};
    ChannelList list;
    ListReader in(text);
    for (;;) {
        in.skipBlanks();
        // Shows the text from where it stopped being readable; at its end, from the separator
        // that wants a channel after it.
        const auto unreadable = [&] {
            qsizetype at = std::min(in.pos(), text.size() - 1);
            while (at > 0 && text[at].isSpace())
                --at;
            return ChannelList{{}, texts::channelListUnreadable(in.shown(at))};
        };
        const auto from = in.number();
        if (!from) return unreadable();
        auto to = from;
        in.skipBlanks();
        if (in.take(u'-')) {
            in.skipBlanks();
            to = in.number();
            if (!to) return unreadable();
            in.skipBlanks();
        }
        for (const auto& channel : {*from, *to})
            if (channel.value < 1 || channel.value > highest)
                return {{}, texts::channelOutOfRange(channel.typed, highest)};
        if (to->value < from->value)
            return {{}, texts::channelRangeBackwards(from->typed, to->typed)};
        for (long channel = from->value; channel <= to->value; ++channel)
            if (!list.channels.contains(int(channel))) list.channels << int(channel);
        if (in.atEnd()) return list;
        if (!in.take(u',')) return unreadable();
    }
}
