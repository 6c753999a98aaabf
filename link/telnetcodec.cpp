#include "link/telnetcodec.h"

TelnetCodec::TelnetCodec() : TelnetCodec(LineSettings{}) {}

TelnetCodec::TelnetCodec(LineSettings settings) : m_settings(settings) {
    m_sub.reserve(kMaxSubnegotiation);
}

QByteArray TelnetCodec::start() {
    // Asked for, not yet agreed: a DO from the server that crosses these needs no answer.
    m_us[kComPort] = Q::WantYes;
    m_us[kBinary] = Q::WantYes;
    m_him[kBinary] = Q::WantYes;
    m_comPortAsked = true;
    const char out[] = {char(IAC),     char(WILL), char(kComPort), char(IAC),    char(WILL),
                        char(kBinary), char(IAC),  char(DO),       char(kBinary)};
    return QByteArray(out, sizeof out);
}

QByteArray TelnetCodec::decode(QByteArrayView bytes) {
    QByteArray data;
    data.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        switch (m_state) {
        case State::Data:
            if (b == IAC)
                m_state = State::Iac;
            else
                data += c;
            break;
        case State::Iac:
            m_state = State::Data;
            if (b == IAC) {
                data += c;
            } else if (b >= WILL && b <= DONT) {
                m_verb = b;
                m_state = State::Verb;
            } else if (b == SB) {
                m_sub.clear();
                m_state = State::Sub;
            }
            // Every other command (NOP, data mark, break, go ahead, ...) means nothing to a
            // serial line: dropped.
            break;
        case State::Verb:
            negotiate(m_verb, b);
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == IAC)
                m_state = State::SubIac;
            else if (m_sub.size() < kMaxSubnegotiation)
                m_sub += c;
            break;
        case State::SubIac:
            if (b == IAC) {
                if (m_sub.size() < kMaxSubnegotiation) m_sub += c;
                m_state = State::Sub;
            } else if (b == SE) {
                subnegotiation();
                m_state = State::Data;
            } else if (b >= WILL && b <= DONT) {
                // A sub-negotiation cut short by a command: dropped, the command counts.
                m_verb = b;
                m_state = State::Verb;
            } else if (b == SB) {
                m_sub.clear();
                m_state = State::Sub;
            } else {
                m_state = State::Data;
            }
            break;
        }
    }
    return data;
}

QByteArray TelnetCodec::takeAnswer() {
    QByteArray out;
    out.swap(m_answer);
    return out;
}

QByteArray TelnetCodec::encode(QByteArrayView data) {
    QByteArray out;
    out.reserve(data.size() + data.count(char(IAC)));
    for (const char c : data) {
        out += c;
        if (static_cast<uint8_t>(c) == IAC) out += c;
    }
    return out;
}

TelnetCodec::Option TelnetCodec::comPortOption() const {
    switch (m_us[kComPort]) {
    case Q::Yes:
        return Option::Agreed;
    case Q::WantYes:
        return Option::Pending;
    case Q::No:
        break;
    }
    return m_comPortAsked ? Option::Refused : Option::Pending;
}

bool TelnetCodec::weMay(uint8_t option) {
    return option == kComPort || option == kBinary || option == kSuppressGoAhead;
}

bool TelnetCodec::serverMay(uint8_t option) {
    // Not echo: the box's own answers are all the program wants to read.
    return option == kBinary || option == kSuppressGoAhead;
}

void TelnetCodec::answer(uint8_t verb, uint8_t option) {
    const char out[] = {char(IAC), char(verb), char(option)};
    m_answer.append(out, sizeof out);
}

void TelnetCodec::negotiate(uint8_t verb, uint8_t option) {
    const bool aboutUs = verb == DO || verb == DONT;
    const bool enable = verb == DO || verb == WILL;
    Q& state = aboutUs ? m_us[option] : m_him[option];
    uint8_t& answers = aboutUs ? m_usAnswers[option] : m_himAnswers[option];
    const uint8_t yes = aboutUs ? WILL : DO;
    const uint8_t no = aboutUs ? WONT : DONT;
    // Each change that takes an answer costs one; past the limit the option is left alone.
    const auto reply = [&](uint8_t what) {
        if (answers >= kMaxAnswersPerOption) return false;
        ++answers;
        answer(what, option);
        return true;
    };
    const Q before = state;
    if (enable) {
        switch (state) {
        case Q::No:
            if (!(aboutUs ? weMay(option) : serverMay(option)))
                reply(no);
            else if (reply(yes))
                state = Q::Yes;
            break;
        case Q::WantYes:
            state = Q::Yes;
            break;
        case Q::Yes:
            break;
        }
    } else {
        switch (state) {
        case Q::Yes:
            if (reply(no)) state = Q::No;
            break;
        case Q::WantYes:
            state = Q::No; // refused
            break;
        case Q::No:
            break;
        }
    }
    if (aboutUs && option == kComPort && before != Q::Yes && state == Q::Yes) sendSettings();
}

void TelnetCodec::sendComPort(uint8_t command, QByteArrayView value) {
    const char head[] = {char(IAC), char(SB), char(kComPort), char(command)};
    m_answer.append(head, sizeof head);
    m_answer += encode(value);
    const char tail[] = {char(IAC), char(SE)};
    m_answer.append(tail, sizeof tail);
}

void TelnetCodec::sendSettings() {
    const uint32_t baud = m_settings.baudRate;
    const char baudValue[] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
    sendComPort(SetBaudRate, QByteArrayView(baudValue, sizeof baudValue));
    const char dataSize = char(m_settings.dataSize);
    sendComPort(SetDataSize, QByteArrayView(&dataSize, 1));
    const char parity = char(m_settings.parity);
    sendComPort(SetParity, QByteArrayView(&parity, 1));
    const char stopSize = char(m_settings.stopSize);
    sendComPort(SetStopSize, QByteArrayView(&stopSize, 1));
    const char control = char(kNoFlowControl);
    sendComPort(SetControl, QByteArrayView(&control, 1));
    m_settingsSent = true;
    m_answered = 0;
}

void TelnetCodec::subnegotiation() {
    // Only the com port option is spoken; sub-negotiations of others are not asked for, and a
    // client's command (below kServer) makes no sense from a server.
    if (m_sub.size() < 2 || static_cast<uint8_t>(m_sub[0]) != kComPort) return;
    if (static_cast<uint8_t>(m_sub[1]) < kServer) return;
    const int command = static_cast<uint8_t>(m_sub[1]) - kServer;
    const QByteArray value = m_sub.mid(2);
    if (command == Signature) {
        // An empty signature asks for ours; the server's own is of no use to the program.
        if (value.isEmpty() && m_signaturesSent < kMaxAnswersPerOption) {
            ++m_signaturesSent;
            sendComPort(Signature, kSignature);
        }
        return;
    }
    // The answers to the settings, each with the value the server now uses. Everything else
    // (notifications of line and modem state, the server's flow control of the data, answers
    // to masks and purges the client never asks for) needs nothing: the program sends a few
    // bytes at a time and waits for the reply.
    if (command < SetBaudRate || command > SetControl || !m_settingsSent) return;
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(value[i]); };
    switch (command) {
    case SetBaudRate:
        if (value.size() < 4) return;
        m_serverSettings.baudRate =
            uint32_t(byte(0)) << 24 | uint32_t(byte(1)) << 16 | uint32_t(byte(2)) << 8 | byte(3);
        break;
    case SetDataSize:
    case SetParity:
    case SetStopSize:
    case SetControl: // servers answer flow control in several ways: any answer will do
        if (value.isEmpty()) return;
        if (command == SetDataSize) m_serverSettings.dataSize = byte(0);
        if (command == SetParity) m_serverSettings.parity = byte(0);
        if (command == SetStopSize) m_serverSettings.stopSize = byte(0);
        break;
    }
    m_answered |= 1u << (command - 1);
}
