#include "storelocation.h"

#include "texts/storetexts.h"

#include <QSet>
#include <QStandardPaths>

namespace {
// libpq's connection keywords (PostgreSQL 15). The two that carry secrets are refused.
const QSet<QString>& keywords() {
    static const QSet<QString> known = {"host",
                                        "hostaddr",
                                        "port",
                                        "dbname",
                                        "user",
                                        "password",
                                        "passfile",
                                        "channel_binding",
                                        "connect_timeout",
                                        "client_encoding",
                                        "options",
                                        "application_name",
                                        "fallback_application_name",
                                        "keepalives",
                                        "keepalives_idle",
                                        "keepalives_interval",
                                        "keepalives_count",
                                        "tcp_user_timeout",
                                        "replication",
                                        "gssencmode",
                                        "sslmode",
                                        "requiressl",
                                        "sslcompression",
                                        "sslcert",
                                        "sslkey",
                                        "sslpassword",
                                        "sslrootcert",
                                        "sslcrl",
                                        "sslcrldir",
                                        "sslsni",
                                        "requirepeer",
                                        "ssl_min_protocol_version",
                                        "ssl_max_protocol_version",
                                        "krbsrvname",
                                        "gsslib",
                                        "service",
                                        "target_session_attrs"};
    return known;
}

bool secret(const QString& keyword) {
    return keyword == u"password" || keyword == u"sslpassword";
}

// Adds one keyword, or says why it cannot be taken.
QString take(PlantAddress& address, const QString& keyword, const QString& value) {
    if (!keywords().contains(keyword)) return texts::connInfoUnknownKeyword(keyword);
    if (secret(keyword)) return texts::connInfoPassword();
    // Qt's driver turns every ";" of its options into a blank before libpq reads them.
    if (value.contains(u';')) return texts::connInfoSemicolon(keyword);
    for (auto& [k, v] : address.parameters) {
        if (k == keyword) {
            v = value; // libpq takes the last one too
            return {};
        }
    }
    address.parameters.append({keyword, value});
    return {};
}

// %XX decoded, then read as UTF-8; nothing when a % is not followed by two hex digits.
std::optional<QString> percentDecoded(QStringView text) {
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        if (i + 2 >= utf8.size() || !isxdigit(uchar(utf8[i + 1])) || !isxdigit(uchar(utf8[i + 2])))
            return std::nullopt;
        bytes += char(QByteArray(utf8.mid(i + 1, 2)).toInt(nullptr, 16));
        i += 2;
    }
    return QString::fromUtf8(bytes);
}

ConnInfoRead failed(const QString& why) {
    return {std::nullopt, why};
}

ConnInfoRead readUri(const QString& text) {
    const qsizetype scheme = text.indexOf(u"://");
    QStringView rest = QStringView(text).mid(scheme + 3);
    PlantAddress address;
    address.shown = text;

    qsizetype authorityEnd = rest.size();
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'/' || rest[i] == u'?') {
            authorityEnd = i;
            break;
        }
    }
    QStringView authority = rest.left(authorityEnd);
    rest = rest.mid(authorityEnd);

    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QStringView userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        if (userInfo.contains(u':')) return failed(texts::connInfoPassword());
        const auto user = percentDecoded(userInfo);
        if (!user) return failed(texts::connInfoUnreadable());
        if (!user->isEmpty()) address.parameters.append({"user", *user});
    }

    QStringList hosts;
    QStringList ports;
    bool anyPort = false;
    if (!authority.isEmpty()) {
        for (QStringView entry : authority.split(u',')) {
            QStringView host = entry;
            QStringView port;
            if (entry.startsWith(u'[')) { // [::1]:5432
                const qsizetype close = entry.indexOf(u']');
                if (close < 0) return failed(texts::connInfoUnreadable());
                host = entry.mid(1, close - 1);
                const QStringView after = entry.mid(close + 1);
                if (!after.isEmpty()) {
                    if (!after.startsWith(u':')) return failed(texts::connInfoUnreadable());
                    port = after.mid(1);
                }
            } else if (const qsizetype colon = entry.lastIndexOf(u':'); colon >= 0) {
                host = entry.left(colon);
                port = entry.mid(colon + 1);
            }
            for (QChar c : port)
                if (c < u'0' || c > u'9') return failed(texts::connInfoUnreadable());
            const auto decoded = percentDecoded(host);
            if (!decoded) return failed(texts::connInfoUnreadable());
            hosts << *decoded;
            ports << port.toString();
            anyPort = anyPort || !port.isEmpty();
        }
        if (!hosts.join(QString()).isEmpty()) address.parameters.append({"host", hosts.join(u',')});
        if (anyPort) address.parameters.append({"port", ports.join(u',')});
    }

    if (rest.startsWith(u'/')) {
        qsizetype end = rest.indexOf(u'?');
        if (end < 0) end = rest.size();
        const auto db = percentDecoded(rest.mid(1, end - 1));
        if (!db) return failed(texts::connInfoUnreadable());
        if (!db->isEmpty()) address.parameters.append({"dbname", *db});
        rest = rest.mid(end);
    }
    if (rest.startsWith(u'?')) {
        for (QStringView pair : rest.mid(1).split(u'&')) {
            if (pair.isEmpty()) continue;
            const qsizetype eq = pair.indexOf(u'=');
            if (eq < 0) return failed(texts::connInfoUnreadable());
            const auto key = percentDecoded(pair.left(eq));
            const auto value = percentDecoded(pair.mid(eq + 1));
            if (!key || !value) return failed(texts::connInfoUnreadable());
            // The one spelling of the JDBC driver's that libpq takes as well.
            if (*key == u"ssl" && *value == u"true") {
                if (const QString e = take(address, "sslmode", "require"); !e.isEmpty())
                    return failed(e);
                continue;
            }
            if (const QString e = take(address, *key, *value); !e.isEmpty()) return failed(e);
        }
    }
    for (const auto& [k, v] : address.parameters)
        if (v.contains(u';')) return failed(texts::connInfoSemicolon(k));
    return {address, {}};
}

ConnInfoRead readKeywords(const QString& text) {
    PlantAddress address;
    address.shown = text;
    qsizetype i = 0;
    const auto blank = [&](qsizetype at) { return at < text.size() && text[at].isSpace(); };
    for (;;) {
        while (blank(i))
            ++i;
        if (i >= text.size()) break;
        const qsizetype keyStart = i;
        while (i < text.size() && !text[i].isSpace() && text[i] != u'=')
            ++i;
        const QString keyword = text.mid(keyStart, i - keyStart);
        while (blank(i))
            ++i;
        if (i >= text.size() || text[i] != u'=' || keyword.isEmpty())
            return failed(texts::connInfoUnreadable());
        ++i;
        while (blank(i))
            ++i;
        QString value;
        if (i < text.size() && text[i] == u'\'') {
            ++i;
            for (;;) {
                if (i >= text.size()) return failed(texts::connInfoUnreadable());
                if (text[i] == u'\\' && i + 1 < text.size()) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    break;
                } else {
                    value += text[i++];
                }
            }
        } else {
            while (i < text.size() && !text[i].isSpace()) {
                if (text[i] == u'\\' && i + 1 < text.size()) ++i;
                value += text[i++];
            }
        }
        if (const QString e = take(address, keyword, value); !e.isEmpty()) return failed(e);
    }
    if (address.parameters.isEmpty()) return failed(texts::connInfoUnreadable());
    return {address, {}};
}

QString quoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}
} // namespace

QString PlantAddress::value(const QString& keyword) const {
    for (const auto& [k, v] : parameters)
        if (k == keyword) return v;
    return {};
}

QString PlantAddress::connectOptions() const {
    QStringList options;
    for (const auto& [k, v] : parameters)
        options << k + u'=' + quoted(v);
    const auto unlessGiven = [&](const QString& keyword, const QString& value) {
        if (this->value(keyword).isEmpty()) options << keyword + u'=' + value;
    };
    // A server that takes the connection and then says nothing (a stopped one) would hold the
    // connecting thread for ever.
    unlessGiven(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    // A server that is switched off or unplugged while a statement waits for it: found out by
    // the system after a minute at most, where it would otherwise wait for a quarter of an
    // hour, or for ever for an answer already sent for. (A stopped server's system still
    // answers for it: that statement waits until the server goes on; see Store.)
    unlessGiven(QStringLiteral("keepalives_idle"), QStringLiteral("30"));
    unlessGiven(QStringLiteral("keepalives_interval"), QStringLiteral("10"));
    unlessGiven(QStringLiteral("keepalives_count"), QStringLiteral("3"));
    unlessGiven(QStringLiteral("tcp_user_timeout"), QStringLiteral("60000"));
    options << QStringLiteral("fallback_application_name=boxtest");
    return options.join(u' ');
}

QString StoreLocation::defaultLocalPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/boxtest/boxtest.sqlite");
}

bool looksLikeUri(const QString& text) {
    return text.startsWith(u"postgresql://") || text.startsWith(u"postgres://");
}

bool looksLikeConnInfo(const QString& text) {
    const qsizetype eq = text.indexOf(u'=');
    return eq > 0 && keywords().contains(text.left(eq).trimmed());
}

ConnInfoRead readConnInfo(const QString& text) {
    return looksLikeUri(text) ? readUri(text) : readKeywords(text);
}

LocationRead readLocation(const StoreSettings& settings, const QString& defaultLocalPath) {
    const QString text = settings.database.trimmed();
    StoreLocation location;
    location.localPath = defaultLocalPath;
    if (text.isEmpty()) return {location, {}};
    if (looksLikeUri(text) || looksLikeConnInfo(text)) {
        ConnInfoRead read = readConnInfo(text);
        if (!read.address) return {std::nullopt, read.error};
        location.plant = read.address;
        return {location, {}};
    }
    location.localPath = text;
    return {location, {}};
}
