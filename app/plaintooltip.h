#pragma once

#include <QString>

// A tooltip that shows the text as it is. Device names and USB descriptions come from the
// system, and Qt guesses from the content whether a tooltip is rich text, so escaping alone
// would show "&amp;" in a text it takes for plain; escaped text inside a paragraph is always
// taken for rich text and always shows the characters themselves, line breaks included.
inline QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
