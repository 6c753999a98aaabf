#include "terminationsignals.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {
constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGINT};
// The watchdog's timer raises this when it runs out.
constexpr int kWatchdogSignal = SIGALRM;

// A signal handler can reach nothing but these: the end of a socket pair that the main thread
// watches, the first signal, and the watchdog's timer.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
volatile sig_atomic_t g_first = 0;
volatile sig_atomic_t g_haveWatchdog = 0;
volatile sig_atomic_t g_watchdogCancelled = 0;
timer_t g_watchdog{};
bool g_installed = false;

extern "C" void onWatchdog(int) {
    const int signal = g_first;
    if (signal == 0 || g_watchdogCancelled) return;
    // The end the signal would have brought by itself.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

extern "C" void onSignal(int signal) {
    const int saved = errno;
    if (g_first == 0) {
        g_first = signal;
        if (g_haveWatchdog) {
            using namespace std::chrono;
            itimerspec at{};
            at.it_value.tv_sec =
                time_t(duration_cast<seconds>(TerminationSignals::kWatchdog).count());
            at.it_value.tv_nsec = long(
                duration_cast<nanoseconds>(TerminationSignals::kWatchdog % seconds(1)).count());
            ::timer_settime(g_watchdog, 0, &at, nullptr);
        }
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) {
        const ssize_t written = ::write(g_writeEnd, &number, 1);
        (void)written;
    }
    errno = saved;
}
} // namespace

void TerminationSignals::install() {
    if (g_installed) return;
    g_installed = true;
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0) {
        g_readEnd = fds[1];
        g_writeEnd = fds[0];
    }
    sigset_t handled;
    sigemptyset(&handled);
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = kWatchdogSignal;
    if (::timer_create(CLOCK_MONOTONIC, &expiry, &g_watchdog) == 0) {
        struct sigaction watchdog {};
        watchdog.sa_handler = onWatchdog;
        sigemptyset(&watchdog.sa_mask);
        ::sigaction(kWatchdogSignal, &watchdog, nullptr);
        sigaddset(&handled, kWatchdogSignal);
        g_haveWatchdog = 1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns, and the loop sees the signal
    for (const int signal : kSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
        sigaddset(&handled, signal);
    }
    // A program started with them blocked would never hear them: one that came already is
    // handled now.
    ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

int TerminationSignals::requested() {
    return g_first;
}

void TerminationSignals::cancelWatchdog() {
    g_watchdogCancelled = 1;
    if (g_haveWatchdog) {
        const itimerspec off{};
        ::timer_settime(g_watchdog, 0, &off, nullptr);
    }
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    install();
    if (g_readEnd < 0) return;
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

// The handlers stay: a signal while the program ends is no sudden end either.
TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignal() {
    unsigned char number = 0;
    while (::read(g_readEnd, &number, 1) == 1)
        emit terminationRequested(number);
}
#else
void TerminationSignals::install() {}
int TerminationSignals::requested() {
    return 0;
}
void TerminationSignals::cancelWatchdog() {}
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::readSignal() {}
#endif
