/*
 * Turns a NetFailure into what the program shows and into the serial layer's error number.
 * number() folds the causes into three numbers, while reason() and detail() each pick a text per
 * cause, and detail fills in the address, host, wait, server's words or line settings as that
 * cause needs. The static helpers read what a server sent before closing: shownText reduces it to
 * one printable line, ofClose reads that line for "in use" or "busy", and isTelnet checks the
 * first bytes for IAC and a verb.
 */
#include "link/netfailure.h"

#include "link/comport.h"
#include "link/netaddress.h"
#include "texts/texts.h"

namespace {
using Cause = NetFailure::Cause;

// The address to try instead: the same, of the other kind.
QString otherAddress(const QString& address, NetAddress::Kind kind) {
    // Unparsable addresses get the placeholder form of the wanted kind; otherwise only the kind is
    // changed, so host and port stay as parsed.
    std::optional<NetAddress> other = NetAddress::parse(address);
    if (!other)
        return kind == NetAddress::Kind::Raw ? QStringLiteral("socket://HOST:PORT")
                                             : QStringLiteral("rfc2217://HOST:PORT");
    other->kind = kind;
    return other->text();
}
QString rawAddress(const QString& address) {
    return otherAddress(address, NetAddress::Kind::Raw);
}

QString settingsText(const TelnetCodec::LineSettings& s) {
    static const char parities[] = "?NOEMS";
    // sizeof minus one leaves out the terminating NUL, so only indexes 0 to 5 reach the table. For
    // example parity 1, dataSize 8, OneStop and baud 9600 give "9600 8N1".
    const char parity = s.parity < sizeof parities - 1 ? parities[s.parity] : '?';
    const QString stop = s.stopSize == TelnetCodec::OneStop          ? QStringLiteral("1")
                         : s.stopSize == TelnetCodec::TwoStop        ? QStringLiteral("2")
                         : s.stopSize == TelnetCodec::OneAndHalfStop ? QStringLiteral("1,5")
                                                                     : QStringLiteral("?");
    return QString::number(s.baudRate) + ' ' + QString::number(s.dataSize) + QChar(parity) + stop;
}

double seconds(std::chrono::milliseconds timeout) {
    return std::chrono::duration<double>(timeout).count();
}
} // namespace

NetFailure::Cause NetFailure::ofClose(const QByteArray& said) {
    // Works on shownText, so the match ignores control bytes and case. An empty text also counts
    // as InUse: a server that closes without a word is taken to hold its serial port.
    const QString text = shownText(said);
    // A device server refuses a second client so; ser2net says "Port already in use".
    if (text.isEmpty() || text.contains(QLatin1String("in use"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
        return Cause::InUse;
    return Cause::ClosedByServer;
}

QString NetFailure::shownText(const QByteArray& said) {
    constexpr qsizetype kMaxShown = 80;
    QString out;
    // Other control bytes and all non-ASCII bytes are dropped. A run of CR, LF and tab becomes one
    // space, because a space already at the end blocks the next.
    for (const char c : said) {
        const auto b = static_cast<unsigned char>(c);
        // ASCII only: what the server says before its line is open is its own text, not the
        // box's, and whatever else it sends is no text at all.
        if (b >= 0x20 && b < 0x7f)
            out += QChar(b);
        else if ((b == '\r' || b == '\n' || b == '\t') && !out.endsWith(' '))
            out += ' ';
        // Past 80 characters the text is cut back to 80 and marked, and the rest of the bytes are
        // not looked at.
        if (out.size() > kMaxShown) {
            out.truncate(kMaxShown);
            out += QStringLiteral(" …");
            break;
        }
    }
    return out.trimmed();
}

bool NetFailure::isTelnet(const QByteArray& first) {
    // A Telnet server opens with its negotiations; a box or a raw line starts with no 0xFF.
    if (first.size() < 2 || uint8_t(first[0]) != TelnetCodec::IAC) return false;
    const auto verb = uint8_t(first[1]);
    return verb == TelnetCodec::SB || (verb >= TelnetCodec::WILL && verb <= TelnetCodec::DONT);
}

int NetFailure::number() const {
    // Cancelled, NoRfc2217, SettingsRejected, ClosedByServer and Other fall to the default
    // CannotOpen.
    switch (cause) {
    case Cause::NoAddress:
    case Cause::Unresolved:
    case Cause::Refused:
    case Cause::TimedOut:
    case Cause::Unreachable:
        return ComPort::PortNotFound;
    case Cause::InUse:
        return ComPort::PortInUse;
    default:
        return ComPort::CannotOpen;
    }
}

QString NetFailure::reason() const {
    // NoRfc2217 and NoNegotiation share one short reason; only their details differ.
    switch (cause) {
    case Cause::NoAddress:
        return texts::noDevice();
    case Cause::Unresolved:
        return texts::netUnresolved();
    case Cause::Refused:
        return texts::netRefused();
    case Cause::TimedOut:
        return texts::netTimedOut();
    case Cause::Unreachable:
        return texts::netUnreachable();
    case Cause::InUse:
        return texts::heldByOther();
    case Cause::ClosedByServer:
        return texts::netClosed();
    case Cause::NoRfc2217:
    case Cause::NoNegotiation:
        return texts::netNoRfc2217();
    case Cause::TelnetServer:
        return texts::netTelnetServer();
    case Cause::SettingsRejected:
        return texts::netSettingsRejected();
    case Cause::Cancelled:
        return texts::netCancelled();
    case Cause::Other:
        break;
    }
    return texts::netFailed();
}

QString NetFailure::detail() const {
    switch (cause) {
    case Cause::NoAddress:
        return texts::noDeviceDetail(port);
    case Cause::Unresolved:
        return texts::netUnresolvedDetail(address, host);
    case Cause::Refused:
        return texts::netRefusedDetail(address);
    case Cause::TimedOut:
        // The wait goes to the text in fractional seconds: 3000 ms becomes 3.0.
        return texts::netTimedOutDetail(address, seconds(timeout));
    case Cause::Unreachable:
        return texts::netUnreachableDetail(address);
    case Cause::InUse:
        return texts::netInUseDetail(address, serverText);
    case Cause::ClosedByServer:
        return texts::netClosedDetail(address, serverText);
    case Cause::NoRfc2217:
        // The remedy offered is the raw form of the same address, while TelnetServer below offers
        // the rfc2217 form.
        return texts::netNoRfc2217Detail(address, rawAddress(address));
    case Cause::NoNegotiation:
        return texts::netNoNegotiationDetail(address, seconds(timeout), rawAddress(address));
    case Cause::TelnetServer:
        return texts::netTelnetServerDetail(otherAddress(address, NetAddress::Kind::Rfc2217));
    case Cause::SettingsRejected:
        return texts::netSettingsRejectedDetail(address, settingsText(wanted),
                                                settingsText(reported));
    case Cause::Cancelled:
        return texts::netCancelledDetail(address);
    case Cause::Other:
        break;
    }
    return texts::netFailedDetail(address, socketErrorText);
}
