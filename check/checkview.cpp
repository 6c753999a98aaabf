#include "checkview.h"

#include "link/portlisting.h"
#include "texts/texts.h"

int CheckMessages::defaultAnswer(int flags) {
    using M = MessageBoxes;
    QList<int> buttons;
    switch (flags & 0xF) {
    case M::OkCancel:
        buttons = {M::Ok, M::Cancel};
        break;
    case M::AbortRetryIgnore:
        buttons = {M::Abort, M::Retry, M::Ignore};
        break;
    case M::YesNoCancel:
        buttons = {M::Yes, M::No, M::Cancel};
        break;
    case M::YesNo:
        buttons = {M::Yes, M::No};
        break;
    case M::RetryCancel:
        buttons = {M::Retry, M::Cancel};
        break;
    default:
        buttons = {M::Ok};
    }
    const int index = (flags & M::DefaultButton3) ? 2 : (flags & M::DefaultButton2) ? 1 : 0;
    return buttons.value(index, buttons.first());
}

int CheckMessages::show(const Message& message) {
    const CheckMessage m{message.title, message.text, message.detail, message.flags,
                         defaultAnswer(message.flags)};
    if (m_silent) return m.answer;
    shown << m;
    if (m_told) m_told(m);
    return m.answer;
}

void CheckPortList::FillPortList() {
    m_entries = PortListing::probe(m_port, m_messages).entries();
    m_view.port.clear(); // as in the window: afterwards no entry is chosen
}

void CheckPortList::leaveOut(int16_t port, const QString& reason, const QString& detail) {
    Q_UNUSED(reason); // the detail says it in full
    m_entries.removeOne(texts::portEntry(port));
    if (m_told)
        m_told({QString(), QStringLiteral("Com %1 skipped, the search goes on").arg(port), detail,
                0, 0});
}
