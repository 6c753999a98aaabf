#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

// The client's side of a Telnet connection to a serial device server with the Com Port Control
// option (RFC 2217): takes what the server sends apart into the line's bytes and the Telnet
// commands, answers the negotiations, and sets the server's line to the port's settings once
// the server agrees to the option. It holds no socket: the network port feeds it what arrives
// and sends what it answers.
//
// Negotiation follows the Q method of RFC 1143, so it never loops: a request for a state an
// option is already in is not answered. The client speaks binary (RFC 856), suppresses
// go-ahead (RFC 858) and the com port option; every other option is refused. Whatever a
// server sends, the codec's memory stays bounded and its answers are bounded per option.
class TelnetCodec {
  public:
    static constexpr uint8_t IAC = 255;
    static constexpr uint8_t DONT = 254;
    static constexpr uint8_t DO = 253;
    static constexpr uint8_t WONT = 252;
    static constexpr uint8_t WILL = 251;
    static constexpr uint8_t SB = 250;
    static constexpr uint8_t SE = 240;

    static constexpr uint8_t kBinary = 0;
    static constexpr uint8_t kEcho = 1;
    static constexpr uint8_t kSuppressGoAhead = 3;
    static constexpr uint8_t kComPort = 44;

    // The commands of the com port option as the client sends them; the server's answers and
    // notifications carry the same number plus kServer.
    enum ComPortCommand : uint8_t {
        Signature = 0,
        SetBaudRate = 1,
        SetDataSize = 2,
        SetParity = 3,
        SetStopSize = 4,
        SetControl = 5,
    };
    static constexpr uint8_t kServer = 100;

    // The values of RFC 2217.
    enum Parity : uint8_t {
        NoParity = 1,
        OddParity = 2,
        EvenParity = 3,
        MarkParity = 4,
        SpaceParity = 5
    };
    enum StopSize : uint8_t { OneStop = 1, TwoStop = 2, OneAndHalfStop = 3 };
    static constexpr uint8_t kNoFlowControl = 1;

    struct LineSettings {
        uint32_t baudRate = 9600;
        uint8_t dataSize = 8;
        uint8_t parity = NoParity;
        uint8_t stopSize = OneStop;
        friend bool operator==(const LineSettings&, const LineSettings&) = default;
    };

    // Where the com port option stands: asked for and not answered yet, agreed, or refused
    // (also when the server withdraws it later).
    enum class Option { Pending, Agreed, Refused };

    // The longest sub-negotiation kept; what a server sends beyond it is dropped. The longest
    // the option knows is a signature, which is a line of text.
    static constexpr qsizetype kMaxSubnegotiation = 128;
    // Answers to one side of one option: a server that keeps switching an option on and off
    // gets no more than these, and then no answer at all.
    static constexpr int kMaxAnswersPerOption = 4;
    // What the client tells a server that asks for its signature.
    static constexpr char kSignature[] = "boxtest";

    TelnetCodec();
    explicit TelnetCodec(LineSettings settings);

    // What the client sends as soon as it is connected: it will speak the com port option and
    // binary, and asks the server to send binary.
    QByteArray start();
    // Bytes as they come from the server, in any pieces: returns the line's bytes among them.
    // What the client answers collects in takeAnswer().
    QByteArray decode(QByteArrayView bytes);
    // What to send to the server since the last call: the answers to its negotiations, and
    // the line's settings once it has agreed to the option.
    QByteArray takeAnswer();

    // The line's bytes as they go to the server: every 0xFF doubled.
    static QByteArray encode(QByteArrayView data);

    Option comPortOption() const;
    // Whether the server has answered every one of the line's settings since they were sent.
    bool settingsAnswered() const { return m_answered == kAllSettings; }
    // The settings as the server answered them (valid once settingsAnswered()).
    const LineSettings& serverSettings() const { return m_serverSettings; }
    const LineSettings& settings() const { return m_settings; }

  private:
    enum class State { Data, Iac, Verb, Sub, SubIac };
    enum class Q : uint8_t { No, Yes, WantYes };
    static constexpr unsigned kAllSettings = 0x1f;

    void negotiate(uint8_t verb, uint8_t option);
    void answer(uint8_t verb, uint8_t option);
    void subnegotiation();
    void sendSettings();
    void sendComPort(uint8_t command, QByteArrayView value);
    static bool weMay(uint8_t option);
    static bool serverMay(uint8_t option);

    LineSettings m_settings;
    State m_state = State::Data;
    uint8_t m_verb = 0;
    QByteArray m_sub;
    QByteArray m_answer;
    std::array<Q, 256> m_us{};  // our side of each option (WILL / WONT)
    std::array<Q, 256> m_him{}; // the server's side (DO / DONT)
    std::array<uint8_t, 256> m_usAnswers{};
    std::array<uint8_t, 256> m_himAnswers{};
    bool m_comPortAsked = false;
    bool m_settingsSent = false;
    unsigned m_answered = 0; // bit n-1: SET command n answered
    LineSettings m_serverSettings;
    int m_signaturesSent = 0;
};
