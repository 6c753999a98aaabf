#include "reading.h"

#include "commands/klartext.h"
#include "commands/readingline.h"
#include "texts/texts.h"

namespace {
bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}
} // namespace

Reading readReply(const QString& reply, const QString& boxFormat) {
    Reading r;
    r.reply = reply;
    if (reply.isEmpty()) {
        r.error = texts::noReply();
        return r;
    }
    if (!boxFormat.isEmpty()) {
        // Before any format is known KlarText says nothing; under one it spells out errors.
        const QString plain = KlarText(reply, boxFormat);
        if (!plain.isEmpty() && plain != reply) {
            r.error = plain;
            return r;
        }
    }
    // A reply that is none of the formats' lines holds no reading, rather than a number the box
    // did not send.
    const std::optional<ReadingLine> line = readingLine(reply);
    if (!line) {
        r.error = texts::noNumber();
        return r;
    }
    r.value = line->value;
    r.unit = reply.mid(line->unitBegin, line->unitEnd - line->unitBegin);
    return r;
}

int leadingChannel(QStringView reply) {
    if (reply.size() < 3 || !isDigit(reply[0]) || !isDigit(reply[1])) return 0;
    if (reply[2] != u',' && reply[2] != u' ') return 0;
    return (reply[0].unicode() - '0') * 10 + (reply[1].unicode() - '0');
}
