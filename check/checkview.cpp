#include "checkview.h"

#include "link/portlisting.h"
#include "texts/clitexts.h"
#include "texts/texts.h"

int CheckMessages::show(const Message& message) {
    const CheckMessage m{message.title, message.text, message.detail, message.flags,
                         Message::defaultAnswer(message.flags)};
    if (m_silent) return m.answer;
    shown << m;
    if (m_told) m_told(m);
    return m.answer;
}

void CheckPortList::FillPortList() {
    m_entries = PortListing::probe(m_port, m_directory, m_messages).entries();
    m_view.port.clear(); // as in the window: afterwards no entry is chosen
}

void CheckPortList::leaveOut(int16_t port, const QString& reason, const QString& detail) {
    Q_UNUSED(reason); // the detail says it in full
    m_entries.removeOne(texts::portEntry(port));
    if (m_told) m_told({QString(), texts::check::portSkipped(port), detail, 0, 0});
}
