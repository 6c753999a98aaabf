#include "examples.h"

#include "commands/klartext.h"
#include "link/exchange.h"
#include "texts/chars.h"
#include "texts/texts.h"

Examples::Examples(FormState& state, Exchange& exchange, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange) {}

ExampleSetup Examples::SetupExamples() {
    ExampleSetup setup{
        {texts::firmwareCaption(), texts::channel1Caption(), texts::channel5Caption()}};
    if (m_state.BoxMode == BoxModes::Zelk) {
        m_state.ExampleCommand1 = QString(kFirmwareQuery) + QString(CR);
        setup.captions[1] = texts::zelkChannel1Caption();
        m_state.ExampleCommand2 = "1011110001001" + QString(CR);
        setup.captions[2] = texts::zelkChannel5Caption();
        m_state.ExampleCommand3 = "1051110179001" + QString(CR);
        setup.composerShown = true;
    } else if (m_state.BoxMode == BoxModes::WithCr) {
        m_state.ExampleCommand1 = "I" + QString(CR);
        m_state.ExampleCommand2 = "1" + QString(CR);
        m_state.ExampleCommand3 = "5" + QString(CR);
    } else if (m_state.BoxMode == BoxModes::WithoutCr) {
        m_state.ExampleCommand1 = QStringLiteral("I");
        m_state.ExampleCommand2 = QStringLiteral("1");
        m_state.ExampleCommand3 = QStringLiteral("5");
    }
    return setup;
}

void Examples::Anf_Click(int index) {
    const QString& command = index == 0   ? m_state.ExampleCommand1
                             : index == 1 ? m_state.ExampleCommand2
                                          : m_state.ExampleCommand3;
    const QString sent = command; // a nested exchange may rewrite the field meanwhile
    emit resultShown(index, QString());
    m_exchange.Wait4Com(sent, 3.0f);
    // A port lost meanwhile has left the window unconnected, its result labels empty.
    if (m_exchange.portLost()) return;
    emit resultShown(index, KlarText(m_state.Response, m_state.BoxFormat));
}
