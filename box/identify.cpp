#include "identify.h"

#include "box/connection.h"
#include "commands/examples.h"
#include "link/exchange.h"
#include "texts/chars.h"

namespace {
constexpr float kIdentifyWait = 0.25f;
constexpr float kFormatWait = 3.0f;
// A measurement reply longer than this comes from a box of the long format.
constexpr int kShortFormatLength = 14;
} // namespace

Identify::Identify(FormState& state, Exchange& exchange, Connection& connection)
    : m_state(state), m_exchange(exchange), m_connection(connection) {}

void Identify::IdentifyBox() {
    m_exchange.Wait4Com(QStringLiteral("I"), kIdentifyWait, &m_readings);
    if (!m_state.Response.isEmpty()) {
        m_state.BoxMode = BoxModes::WithoutCr;
        m_state.BoxIdent = m_state.Response;
        return;
    }
    m_exchange.Wait4Com(QString(CR), kIdentifyWait, &m_readings);
    if (m_state.Response.isEmpty()) {
        m_state.BoxMode = BoxModes::None;
        return;
    }
    if (m_state.Response.startsWith('E')) {
        m_state.BoxMode = BoxModes::Zelk;
        m_exchange.Wait4Com(QString(kFirmwareQuery) + QString(CR), kIdentifyWait, &m_readings);
        m_state.BoxIdent = m_state.Response;
        return;
    }
    m_state.BoxMode = BoxModes::WithCr;
    m_state.BoxIdent = m_state.Response;
}

void Identify::TestFormat() {
    m_connection.formatTestStarted();
    // The reply is a reading, and so is every line a box that streams sends meanwhile, in the
    // same format: whichever comes first tells it, whole. One the box was sending as the test
    // began went to the display in part (an identification leaves no start of a reading in
    // its reply); lines behind the first in the same burst, which Response holds too, are no
    // part of it.
    const QStringView begun = m_exchange.lineSoFar();
    const qsizetype before =
        m_exchange.midLine() && m_readings.mayBecomeOwn(begun) ? begun.size() : 0;
    if (m_state.BoxMode == BoxModes::WithoutCr)
        m_exchange.Wait4Com(QStringLiteral("1"), kFormatWait);
    if (m_state.BoxMode == BoxModes::WithCr) m_exchange.Wait4Com("1" + QString(CR), kFormatWait);
    const qsizetype firstLine = m_exchange.firstLineLength();
    const qsizetype length = firstLine >= 0 ? before + firstLine : m_state.Response.size();
    m_state.BoxFormat = length > kShortFormatLength ? BoxFormats::Long : BoxFormats::Short;
}
