#include "examples.h"

#include "commands/klartext.h"
#include "link/exchange.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <QLabel>
#include <QPushButton>

Examples::Examples(FormState& state, Exchange& exchange, std::array<QPushButton*, 3> Anf,
                   std::array<QLabel*, 3> Beispiel, QWidget* Frame5, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_Anf(Anf), m_Beispiel(Beispiel),
      m_Frame5(Frame5) {}

void Examples::SetupExamples() {
    m_Anf[0]->setText(texts::firmwareCaption());
    m_Anf[1]->setText(texts::channel1Caption());
    m_Anf[2]->setText(texts::channel5Caption());
    if (m_state.BoxMode == BoxModes::Zelk) {
        m_state.ExampleCommand1 = "1011110000001" + QString(CR);
        m_Anf[1]->setText(texts::zelkChannel1Caption());
        m_state.ExampleCommand2 = "1011110001001" + QString(CR);
        m_Anf[2]->setText(texts::zelkChannel5Caption());
        m_state.ExampleCommand3 = "1051110179001" + QString(CR);
        m_Frame5->setVisible(true);
    } else if (m_state.BoxMode == BoxModes::WithCr) {
        m_state.ExampleCommand1 = "I" + QString(CR);
        m_state.ExampleCommand2 = "1" + QString(CR);
        m_state.ExampleCommand3 = "5" + QString(CR);
    } else if (m_state.BoxMode == BoxModes::WithoutCr) {
        m_state.ExampleCommand1 = QStringLiteral("I");
        m_state.ExampleCommand2 = QStringLiteral("1");
        m_state.ExampleCommand3 = QStringLiteral("5");
    }
    for (QPushButton* button : m_Anf)
        button->setEnabled(true);
}

void Examples::Anf_Click(int index) {
    const QString& command = index == 0   ? m_state.ExampleCommand1
                             : index == 1 ? m_state.ExampleCommand2
                                          : m_state.ExampleCommand3;
    const QString sent = command; // a nested exchange may rewrite the field meanwhile
    m_Beispiel[index]->setText(QString());
    m_exchange.Wait4Com(sent, 3.0f);
    // A port lost meanwhile has left the window unconnected, its result labels empty.
    if (m_exchange.portLost()) return;
    m_Beispiel[index]->setText(KlarText(m_state.Response, m_state.BoxFormat));
}
