#include "simline.h"

#include "tools/pty/rawpty.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {
using std::chrono::milliseconds;

// Far more than any burst or reply needs: beyond it, a far end that never reads makes the
// box drop lines instead of the simulator growing without end.
constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

// 0x80..0x9F of Windows-1252, the box's code page; 0 marks the five codes it leaves undefined.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A line of the log is read by a person, as the tool's own traffic log: each byte as the UTF-8
// of its Windows-1252 character; CR and LF by name; other control characters, the undefined
// codes and "<" itself in hex.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        const bool undefined = c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0;
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (c < 32 || c == 127 || c == '<' || undefined) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        } else
            appendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
    }
    return out;
}
} // namespace

SimLine::SimLine(const SimOptions& options, std::FILE* log)
    : m_options(options), m_box(options.box), m_log(log), m_ignore(options.ignore) {
    if (options.rate > 0)
        m_interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / options.rate));
    if (options.baud > 0)
        m_byte = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(10.0 / options.baud));
}

SimLine::~SimLine() {
    if (!m_link.empty()) ::unlink(m_link.c_str());
    if (m_master >= 0) ::close(m_master);
}

std::string SimLine::open() {
    const RawPty pty = openRawPty();
    if (pty.master < 0) return pty.error;
    m_master = pty.master;
    m_terminal = pty.path;
    if (!m_options.linkPath.empty()) {
        ::unlink(m_options.linkPath.c_str());
        if (::symlink(m_terminal.c_str(), m_options.linkPath.c_str()) != 0)
            return "--link: " + m_options.linkPath + ": " + std::strerror(errno);
        m_link = m_options.linkPath;
    }
    return {};
}

void SimLine::run(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& burst) {
    m_nextUnsolicited = Clock::now();
    bool blocked = false; // the terminal took no more bytes: wait until it takes some again
    while (!stop) {
        const auto now = Clock::now();
        if (burst) {
            burst = 0;
            for (int i = 0; i < m_options.burst; ++i)
                queueLine(m_box.measurement(1 + i % 4), now);
        }
        queueUnsolicited(now);

        pollfd p{m_master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, pollTimeoutMs(now, blocked)) < 0) continue;
        if (p.revents & POLLHUP) {
            // Nobody listens: what the program wrote before it closed the port is still to be
            // read; then drop what would go out, and do not spin.
            if (p.revents & POLLIN) receive();
            dropQueue();
            blocked = false;
            std::this_thread::sleep_for(milliseconds(5));
            continue;
        }
        if (p.revents & POLLIN) receive();
        blocked = !writeDue();
    }
}

void SimLine::queueLine(const std::string& line, Clock::time_point at) {
    const std::string bytes = line + m_options.eol;
    if (m_queuedBytes + bytes.size() > kMaxQueuedBytes) return;
    m_queuedBytes += bytes.size();
    if (m_byte != Clock::duration::zero()) {
        // Each byte when the line has carried the one before it.
        for (const char c : bytes) {
            m_txFree = std::max(m_txFree, at) + m_byte;
            m_out.push_back({m_txFree, std::string(1, c)});
        }
        return;
    }
    if (m_options.split == 0) {
        m_out.push_back({at, bytes});
        return;
    }
    for (std::size_t pos = 0; pos < bytes.size(); pos += m_options.split) {
        m_out.push_back({at, bytes.substr(pos, m_options.split)});
        at += milliseconds(3);
    }
}

void SimLine::queueUnsolicited(Clock::time_point now) {
    if (m_options.rate <= 0) return;
    // Keeps the rate also above one line per poll; after a stall (a stopped process) it
    // starts afresh instead of sending all it missed at once.
    if (now - m_nextUnsolicited > milliseconds(100)) m_nextUnsolicited = now;
    while (m_nextUnsolicited <= now) {
        queueLine(m_box.measurement(1 + m_unsolicitedChannel++ % 4), now);
        m_nextUnsolicited += m_interval;
    }
}

void SimLine::receive() {
    char buf[512];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0) return;
    std::string bytes(buf, static_cast<std::size_t>(n));
    log("rx", bytes);
    const std::size_t skip = std::min(m_ignore, bytes.size());
    bytes.erase(0, skip);
    m_ignore -= skip;
    const auto now = Clock::now();
    if (m_byte == Clock::duration::zero()) {
        answer(m_box.answers(bytes), now);
        return;
    }
    // On a paced line a command is complete when its last byte has come in.
    for (const char c : bytes) {
        m_rxFree = std::max(m_rxFree, now) + m_byte;
        answer(m_box.answers(std::string(1, c)), m_rxFree);
    }
}

void SimLine::answer(const std::vector<std::vector<std::string>>& answers,
                     Clock::time_point received) {
    // The box answers one command after the other, each after its delay, and measures the
    // readings of one command one after the other, some time apart.
    auto at = std::max(received, m_boxFree);
    for (const auto& lines : answers) {
        at += m_options.delay;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) at += milliseconds(100);
            queueLine(lines[i], at);
        }
    }
    m_boxFree = at;
}

// Writes what is due, in order. Returns false when the terminal takes no more for now: what
// it did not take stays first in the queue.
bool SimLine::writeDue() {
    while (!m_out.empty() && m_out.front().due <= Clock::now()) {
        std::string& bytes = m_out.front().bytes;
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
            // The line failed under it: this piece is lost.
            m_queuedBytes -= bytes.size();
            m_out.pop_front();
            continue;
        }
        const auto written = static_cast<std::size_t>(n);
        log("tx", bytes.substr(0, written));
        m_queuedBytes -= written;
        if (written < bytes.size()) {
            bytes.erase(0, written);
            return false;
        }
        m_out.pop_front();
    }
    return true;
}

void SimLine::dropQueue() {
    m_out.clear();
    m_queuedBytes = 0;
    m_txFree = m_boxFree = Clock::now();
}

int SimLine::pollTimeoutMs(Clock::time_point now, bool blocked) const {
    // Short enough to notice a far end that comes or goes.
    Clock::duration wait = milliseconds(20);
    if (!blocked && !m_out.empty()) wait = std::min(wait, m_out.front().due - now);
    if (m_options.rate > 0) wait = std::min(wait, m_nextUnsolicited - now);
    return static_cast<int>(std::max<long long>(0, std::chrono::ceil<milliseconds>(wait).count()));
}

void SimLine::log(const char* direction, const std::string& bytes) {
    if (m_options.timestamps && std::strcmp(direction, "tx") == 0) {
        const double at = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        std::fprintf(m_log, "%s %s @%.6f\n", direction, visible(bytes).c_str(), at);
    } else {
        std::fprintf(m_log, "%s %s\n", direction, visible(bytes).c_str());
    }
    std::fflush(m_log);
}
