#pragma once

#include "measure/reading.h"

#include <QStringView>
#include <algorithm>

// Whether a reply of the box may still be on its way, and how long to listen for it.
//
// A box answers each command with one line. Once a command has gone without its reply (its wait
// ended first), or before anything is known of the line (right after connecting), the line is
// unsettled: a reply may yet come and pass for the next command's. A reply that names its
// channel tells by itself whose it is; one that names none cannot, and the one thing that tells
// is a line right behind it: a box that fell behind answers the commands waiting in its buffer
// one after the other, each about as quickly as it answers at all. So after such a reply, and
// only while the line is unsettled, the caller listens twice as long as the box's quickest
// answer took (the line time of a command and its reply, and the box's turn-around), at least
// the reply's own line time; once a reply has gone missing, at least a quarter of a second: the
// box that fell behind may be a process or an adapter that the system lets run again only after
// a while, so its second line can lag behind its first by more than the line needs. That quarter
// second is paid once, after a command went without its reply, which itself cost the whole
// wait. A listen that hears nothing settles the line: from then on a reply costs no more than its
// line's time until a command goes without one again.
class ReplyTiming {
  public:
    // A byte on a 9600-baud line: a start bit, eight data bits and a stop bit.
    static constexpr double kByteSeconds = 10.0 / 9600;
    // A reply's line end, as most boxes write it: CR and LF.
    static constexpr int kLineEndBytes = 2;
    // The least listen while a reply may be on its way, in seconds.
    static constexpr double kLeastListen = 0.25;

    // A command got its reply line after `seconds`.
    void answered(double seconds) {
        m_fastest = m_fastest > 0 ? std::min(m_fastest, seconds) : seconds;
    }
    // A command's wait ended without its reply, or a line came that no command asked for.
    void unsettle() { m_unsettled = m_missed = true; }
    // A listen heard nothing: no reply is on its way.
    void settle() { m_unsettled = m_missed = false; }
    bool unsettled() const { return m_unsettled; }

    // How long to listen after a step whose reply is `reply`, at most `longest` seconds (the
    // wait of a command): 0 when the reply names its channel or no reply may be on its way.
    double listenAfter(QStringView reply, double longest) const {
        if (!m_unsettled || leadingChannel(reply) != 0) return 0;
        const double line = double(reply.size() + kLineEndBytes) * kByteSeconds;
        return std::min(std::max({line, 2 * m_fastest, m_missed ? kLeastListen : 0}), longest);
    }

  private:
    double m_fastest = 0;    // seconds; 0 before the first reply
    bool m_unsettled = true; // nothing is known of the line right after connecting
    bool m_missed = false;   // a reply went missing, or a line came unasked
};
