#include "boxlogic.h"

#include "link/comport.h"

BoxLogic::BoxLogic(FormState& state, BoxServices services, BoxViews views)
    : m_exchange(services.port, state, views.received, services.messages, services.clock),
      m_identify(state, m_exchange, m_connection), m_examples(state, m_exchange),
      m_connector(state, services.port, services.directory, m_exchange, services.messages,
                  views.ports, m_identify, m_examples, m_connection),
      m_composer(state, m_exchange, views.replies, views.composer),
      m_sendLine(state, m_exchange, views.replies, views.sendLine) {
    QObject::connect(&services.port, &ComPort::onComm, &m_exchange, &Exchange::MSComm1_OnComm);
    QObject::connect(&m_examples, &Examples::resultShown, &m_connection,
                     &Connection::exampleResult);
    // A port given up after a failed recovery leaves the window unconnected.
    m_exchange.setRecoveryFailedHandler([this] { m_connector.portLost(); });
}
