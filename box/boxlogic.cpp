#include "boxlogic.h"

#include "box/connectionview.h"
#include "link/comport.h"

BoxLogic::BoxLogic(FormState& state, BoxServices services, BoxViews views)
    : m_exchange(services.port, state, views.received, services.messages, services.clock),
      m_identify(state, m_exchange, views.connection),
      m_examples(state, m_exchange, views.examples),
      m_connector(state, services.port, m_exchange, services.messages, views.ports, m_identify,
                  m_examples, views.connection, views.examples),
      m_composer(state, m_exchange, views.replies, views.composer),
      m_sendLine(state, m_exchange, views.replies, views.sendLine) {
    QObject::connect(&services.port, &ComPort::onComm, &m_exchange, &Exchange::MSComm1_OnComm);
    // A port given up after a failed recovery leaves the window unconnected.
    m_exchange.setRecoveryFailedHandler([this] { m_connector.portLost(); });
}
