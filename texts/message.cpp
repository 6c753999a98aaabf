#include "message.h"

namespace {
constexpr int kButtonsMask = 0xF;
constexpr int kIconMask = 0xF0;
constexpr int kDefaultMask = 0xF00;

Message::Flag buttonSet(int flags) {
    const int set = flags & kButtonsMask;
    return set <= Message::RetryCancel ? Message::Flag(set) : Message::OkOnly;
}
} // namespace

QList<Message::Answer> Message::buttons(int flags) {
    switch (buttonSet(flags)) {
    case OkCancel:
        return {Ok, Cancel};
    case AbortRetryIgnore:
        return {Abort, Retry, Ignore};
    case YesNoCancel:
        return {Yes, No, Cancel};
    case YesNo:
        return {Yes, No};
    case RetryCancel:
        return {Retry, Cancel};
    default:
        return {Ok};
    }
}

Message::Icon Message::icon(int flags) {
    switch (flags & kIconMask) {
    case Critical:
        return Icon::Critical;
    case Question:
        return Icon::Question;
    case Exclamation:
        return Icon::Exclamation;
    case Information:
        return Icon::Information;
    default:
        return Icon::None;
    }
}

qsizetype Message::defaultIndex(int flags) {
    const qsizetype index = (flags & kDefaultMask) >> 8;
    return index < buttons(flags).size() ? index : 0;
}

Message::Answer Message::defaultAnswer(int flags) {
    return buttons(flags).at(defaultIndex(flags));
}
