// Start-up of the tool against a bare Qt window, under a virtual X display: the time from
// starting the program to its first painted window, and its resident memory one second later.
// Runs each in turn, several times, and prints the medians and their ratios: the tool, the bare
// window, the bare window showing one label (the least any window with text pays), each program
// given with --compare (another build of the tool, say), and the other serial terminals that
// are installed (CuteCom, GTKTerm), as they start for a user who has not set them up.
//   bench_startup [ROUNDS] [--compare PROGRAM]...
// Starts its own Xvfb (at 96 dpi) on a display number that is free; asserts nothing.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Sample {
    double ms = 0;
    double residentMiB = 0;
};

// The child inherits the descriptors that are not close-on-exec: keepOpen, for one.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

double residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The display number Xvfb chose and wrote to fd, a line of digits; -1 when it wrote none
// within ten seconds.
int readDisplayNumber(int fd) {
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text.find('\n') == std::string::npos ? -1 : std::atoi(text.c_str());
}

class Display {
  public:
    // Xvfb picks a free display number and tells it through a pipe (-displayfd): benchmarks
    // and other virtual displays on the machine never collide.
    Display() {
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        m_server = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                          "1280x1024x24", "-dpi", "96", "-nolisten", "tcp"},
                         {});
        close(fds[1]);
        m_number = m_server > 0 ? readDisplayNumber(fds[0]) : -1;
        close(fds[0]);
        if (m_number < 0) return;
        const std::string name = ":" + std::to_string(m_number);
        for (int i = 0; i < 100 && !m_conn; ++i) {
            xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
            if (xcb_connection_has_error(c)) {
                xcb_disconnect(c);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            m_conn = c;
        }
        if (!m_conn) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        const auto* ext = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!ext || !ext->present) return;
        m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        xcb_discard_reply(m_conn, xcb_damage_query_version(m_conn, 1, 1).sequence);
        xcb_flush(m_conn);
        m_ready = true;
    }
    ~Display() {
        if (m_conn) xcb_disconnect(m_conn);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }
    bool ready() const { return m_ready; }
    std::string name() const { return ":" + std::to_string(m_number); }

    // Starts the program and waits until one of its top-level windows is mapped and drawn.
    Sample run(const std::vector<std::string>& argv) {
        const char* home = getenv("HOME");
        const std::vector<std::string> env = {
            "DISPLAY=" + name(), "QT_QPA_PLATFORM=xcb", "HOME=" + std::string(home ? home : "/tmp"),
            "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=/tmp/bench-startup-runtime"};
        mkdir("/tmp/bench-startup-runtime", 0700);
        std::map<xcb_window_t, xcb_damage_damage_t> watched;
        std::set<xcb_window_t> mapped;
        Sample sample;
        const auto start = Clock::now();
        const pid_t pid = spawn(argv, env);
        if (pid <= 0) return sample;
        const auto deadline = start + std::chrono::seconds(20);
        while (sample.ms == 0 && Clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_conn);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
                // Watch every new top-level window for drawing from the moment it exists.
                const xcb_damage_damage_t damage = xcb_generate_id(m_conn);
                xcb_damage_create(m_conn, damage, e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(m_conn);
                watched[e->window] = damage;
            } else if (type == XCB_MAP_NOTIFY) {
                mapped.insert(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            } else if (type == m_damageEvent) {
                const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (mapped.count(e->drawable))
                    sample.ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
            free(event);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sample.residentMiB = residentMiB(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        for (const auto& [window, damage] : watched)
            xcb_damage_destroy(m_conn, damage);
        xcb_flush(m_conn);
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) // what the exit left behind
            free(e);
        return sample;
    }

  private:
    int m_number = -1;
    pid_t m_server = -1;
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    bool m_ready = false;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::vector<std::string> compared;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc)
            compared.push_back(argv[++i]);
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        std::printf("start-up: no Xvfb, not measured\n");
        return 0;
    }
    Display display;
    if (!display.ready()) {
        std::printf("start-up: the virtual display did not come up, not measured\n");
        return 0;
    }
    struct Program {
        std::string name;
        std::vector<std::string> argv;
    };
    std::vector<Program> programs = {{"boxtest", {BOXTEST_PATH}},
                                     {"a bare Qt window", {BAREWINDOW_PATH}},
                                     {"it with a label", {BAREWINDOW_PATH, "--label"}}};
    for (const std::string& path : compared)
        programs.push_back({path, {path}});
    const size_t firstOther = programs.size();
    for (const char* terminal : {"cutecom", "gtkterm"}) {
        const std::string path = std::string("/usr/bin/") + terminal;
        if (access(path.c_str(), X_OK) == 0) programs.push_back({terminal, {path}});
    }
    for (const Program& p : programs) // warm the caches once
        display.run(p.argv);
    std::vector<std::vector<double>> ms(programs.size()), mib(programs.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < programs.size(); ++i) {
            const Sample s = display.run(programs[i].argv);
            ms[i].push_back(s.ms);
            mib[i].push_back(s.residentMiB);
        }
    for (size_t i = 0; i < programs.size(); ++i)
        std::printf("start-up of %-17s %6.1f ms to its first drawn window, %5.1f MB resident "
                    "1 s later (medians of %d)\n",
                    programs[i].name.c_str(), median(ms[i]), median(mib[i]) * 1.048576, rounds);
    const auto ratios = [&](size_t a, size_t b, const std::string& what) {
        std::printf("%-38s start-up x%.2f, memory x%.2f\n", what.c_str(),
                    median(ms[a]) / median(ms[b]), median(mib[a]) / median(mib[b]));
    };
    ratios(0, 1, "boxtest against a bare window:");
    ratios(2, 1, "one label against a bare window:");
    ratios(0, 2, "boxtest against a window with a label:");
    for (size_t i = 3; i < firstOther; ++i)
        ratios(i, 1, programs[i].name + " against a bare window:");
    for (size_t i = firstOther; i < programs.size(); ++i)
        ratios(0, i, "boxtest against " + programs[i].name + ":");
    if (firstOther == programs.size())
        std::printf("other serial terminals: none installed (cutecom, gtkterm), not compared\n");
    return 0;
}
