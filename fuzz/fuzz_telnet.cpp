// The Telnet and RFC 2217 client codec (TelnetCodec) against whatever a server may send.
//
// Input: the first byte chooses the mode.
// - Even: the rest is what a server sends, cut into pieces at the sizes its next bytes give.
//   Decoding in pieces gives what decoding at once gives; the data is never more than came in;
//   the answers stay within the limits of the negotiation.
// - Odd: the rest is a script that builds a stream from the line's data and well-formed Telnet
//   commands (negotiations, sub-negotiations of any option, single commands). Whatever the
//   commands, and wherever the stream is cut, the data comes out exactly as it went in.
#include "fuzz/fuzzinput.h"
#include "link/telnetcodec.h"

#include <vector>

namespace {
using T = TelnetCodec;

// Everything a codec may answer in one connection: per option and side a limited number of
// three-byte answers, the settings each time the option comes on, and a few signatures.
constexpr qsizetype kSettingsSize = 10 + 4 * 7;
constexpr qsizetype kSignatureSize = 4 + sizeof T::kSignature - 1 + 2;
constexpr qsizetype kMaxAnswer =
    T::kMaxAnswersPerOption * (256 * 2 * 3 + kSettingsSize + kSignatureSize) + kSettingsSize;

struct Run {
    QByteArray data;
    QByteArray answer;
    T::Option option;
    bool answered;
};

Run decodeInPieces(const QByteArray& stream, const std::vector<qsizetype>& cuts) {
    T codec;
    codec.start();
    Run run;
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        if (at >= stream.size()) break;
        const QByteArray piece = stream.mid(at, cut);
        at += piece.size();
        const QByteArray data = codec.decode(piece);
        FUZZ_CHECK(data.size() <= piece.size());
        run.data += data;
        run.answer += codec.takeAnswer();
    }
    run.data += codec.decode(stream.mid(at));
    run.answer += codec.takeAnswer();
    run.option = codec.comPortOption();
    run.answered = codec.settingsAnswered();
    return run;
}

void serverBytes(FuzzInput& in) {
    std::vector<qsizetype> cuts;
    for (int i = 0; i < 8; ++i)
        cuts.push_back(in.byte() % 32 + 1);
    const QByteArray stream = in.rest();
    const Run whole = decodeInPieces(stream, {});
    const Run pieces = decodeInPieces(stream, cuts);
    FUZZ_CHECK(pieces.data == whole.data);
    FUZZ_CHECK(pieces.answer == whole.answer);
    FUZZ_CHECK(pieces.option == whole.option);
    FUZZ_CHECK(pieces.answered == whole.answered);
    FUZZ_CHECK(whole.data.size() <= stream.size());
    FUZZ_CHECK(whole.answer.size() <= kMaxAnswer);
}

void scriptedStream(FuzzInput& in) {
    QByteArray stream;
    QByteArray sent;
    std::vector<qsizetype> cuts;
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        switch (op % 5) {
        case 0: { // the line's data, 0xFF and all
            const QByteArray data = in.bytes(op / 5 % 16 + 1);
            sent += data;
            stream += T::encode(data);
            break;
        }
        case 1: { // a negotiation
            const uint8_t verb = T::WILL + in.byte() % 4;
            stream += char(T::IAC);
            stream += char(verb);
            stream += char(in.byte());
            break;
        }
        case 2: { // a sub-negotiation, of the com port option or any other
            const uint8_t option = in.byte() % 2 ? T::kComPort : in.byte();
            stream += char(T::IAC);
            stream += char(T::SB);
            // The option's code is part of what is escaped: option 255 is doubled too.
            stream += T::encode(QByteArray(1, char(option)) + in.bytes(in.byte() % 200));
            stream += char(T::IAC);
            stream += char(T::SE);
            break;
        }
        case 3: { // a single command: SE, NOP, data mark, break, ..., go ahead
            stream += char(T::IAC);
            stream += char(T::SE + in.byte() % 10);
            break;
        }
        default:
            cuts.push_back(in.byte() % 64 + 1);
            break;
        }
    }
    const Run run = decodeInPieces(stream, cuts);
    FUZZ_CHECK(run.data == sent);
    FUZZ_CHECK(run.answer.size() <= kMaxAnswer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    if (in.byte() % 2 == 0)
        serverBytes(in);
    else
        scriptedStream(in);
    return 0;
}
