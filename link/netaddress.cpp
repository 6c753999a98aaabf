#include "link/netaddress.h"

#include <QUrl>

namespace {
const QString kRfc2217 = QStringLiteral("rfc2217");
const QString kRaw = QStringLiteral("socket");
} // namespace

bool NetAddress::looksLikeOne(const QString& text) {
    return text.startsWith(kRfc2217 + "://", Qt::CaseInsensitive) ||
           text.startsWith(kRaw + "://", Qt::CaseInsensitive);
}

std::optional<NetAddress> NetAddress::parse(const QString& text) {
    if (!looksLikeOne(text)) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() < 1 || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || (!url.path().isEmpty() && url.path() != "/"))
        return std::nullopt;
    NetAddress address;
    address.kind =
        url.scheme().compare(kRfc2217, Qt::CaseInsensitive) == 0 ? Kind::Rfc2217 : Kind::Raw;
    address.host = url.host();
    address.port = static_cast<quint16>(url.port());
    return address;
}

QString NetAddress::text() const {
    // A URL's host holds a colon only as an IPv6 address, which the URL writes in brackets.
    const bool ipv6 = host.contains(':');
    return (kind == Kind::Rfc2217 ? kRfc2217 : kRaw) + "://" + (ipv6 ? '[' + host + ']' : host) +
           ':' + QString::number(port);
}
