// The reference server under attack: a teacher's batch and save latency
// (p50, p99) and the server's resident memory in each phase, beside the
// unloaded baseline of the same run. The server is the velmora-server
// binary on the larger demo (so cj_score.asp is about 1.5 MB), with an
// 8 MB download; its memory is read from /proc/PID/status. Every attacker
// is on 127.0.0.x; every loop ends with its phase.
//
//   phase         what attacks
//   baseline      nothing
//   slow readers  320 connections from 127.0.0.2-6 (64 each) with a 4 KB
//                 receive buffer, reading 4 KB a tick from the 8 MB download
//                 (no login) and from cj_score.asp (logged in), reopened
//                 when they end
//   report flood  256 report requests kept in flight from 127.0.0.7-10,
//                 each its own query (no cache), by the demo's teachers
//   login flood   wrong passwords from 127.0.0.11-14, 64 connections each,
//                 made-up names and real ones
//
// Targets: under each attack the teacher's batch and save p99 <= 100 ms
// and the server <= 300 MB.
//
//   bench_server_abuse [seconds per phase, default 8] [extra students, default 3000]
#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* kZhangMing = "%D5%C5%C3%F7";  // 张明, who marks question 13
const char* kChenJing = "%B3%C2%BE%B2";   // 陈静, the subject leader

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

long resident_mb(qint64 pid)
{
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong() / 1024;
    return -1;
}

std::string cookie_of(int port, const std::string& name, const std::string& password, const char* from = nullptr)
{
    httplib::Client c("127.0.0.1", port);
    c.set_url_encode(false);
    if (from)
        c.set_interface(from);
    const auto r = c.Get(("/cj/net_login.asp?xx_id=1&js_name=" + name + "&password=" + password).c_str());
    if (!r || r->status != 200)
        return {};
    const std::string v = r->get_header_value("Set-Cookie");
    return v.substr(0, v.find(';'));
}

// A non-blocking connection from 127.0.0.`host` with a small receive buffer.
int connect_from(int host, int port, int receive_buffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (receive_buffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in me {};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(0x7f000000u | unsigned(host));
    ::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Raw connections that each send a request, read its reply `per_tick`
// bytes a tick (everything when 0), and open again when it ends.
struct Attack {
    struct Conn {
        int fd = -1;
        int host = 0;
        size_t got = 0;
        size_t want = 0;  // header + Content-Length, once known
        std::string head;
    };
    int port;
    std::vector<int> hosts;
    int per_host;
    int receive_buffer;
    size_t per_tick;
    int tick_ms;
    std::function<std::string(long)> request;  // the n-th request
    std::atomic<long> replies {0}, refused {0}, statuses[6] {};
    long sent = 0;

    void open(Conn& c)
    {
        if (c.fd >= 0)
            ::close(c.fd);
        c = Conn {connect_from(c.host, port, receive_buffer), c.host};
        if (c.fd < 0)
            return;
        const std::string r = request(sent++);
        if (::send(c.fd, r.data(), r.size(), MSG_NOSIGNAL) != ssize_t(r.size())) {
            ::close(c.fd);
            c.fd = -1;
        }
    }

    void run(const std::atomic<bool>& stop)
    {
        std::vector<Conn> conns;
        for (int h : hosts)
            for (int i = 0; i < per_host; ++i)
                conns.push_back(Conn {-1, h});
        for (Conn& c : conns)
            open(c);
        std::vector<char> buf(64 * 1024);
        while (!stop) {
            const auto tick = Clock::now();
            for (Conn& c : conns) {
                if (stop)
                    break;
                if (c.fd < 0) {
                    open(c);
                    continue;
                }
                size_t budget = per_tick ? per_tick : buf.size();
                for (;;) {
                    const ssize_t n = ::recv(c.fd, buf.data(), std::min(budget, buf.size()), 0);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        open(c);  // closed by the server
                        ++refused;
                        break;
                    }
                    if (n < 0)
                        break;
                    if (c.want == 0) {
                        c.head.append(buf.data(), size_t(std::min<ssize_t>(n, 4096)));
                        const size_t end = c.head.find("\r\n\r\n");
                        const size_t len = c.head.find("Content-Length: ");
                        if (end != std::string::npos && len != std::string::npos) {
                            c.want = end + 4 + std::strtoul(c.head.c_str() + len + 16, nullptr, 10);
                            const int status = std::atoi(c.head.c_str() + 9);
                            ++statuses[std::clamp(status / 100, 0, 5)];
                            if (status == 429)
                                ++statuses[0];
                        }
                    }
                    c.got += size_t(n);
                    if (c.want && c.got >= c.want) {
                        ++replies;
                        open(c);
                        break;
                    }
                    if (per_tick)
                        break;
                    budget = buf.size();
                }
            }
            const int left = tick_ms - int(ms_since(tick));
            if (left > 0 && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(left));
        }
        for (Conn& c : conns)
            if (c.fd >= 0)
                ::close(c.fd);
    }
};

struct Row {
    std::string phase;
    std::vector<double> batch, save;
    long failures = 0;
    long rss = 0;
    std::string attack;
};

// The teacher: a batch, one answer of it saved, twice a second.
void teacher(int port, const std::string& cookie, const std::atomic<bool>& stop, Row& row)
{
    httplib::Client c("127.0.0.1", port);
    c.set_url_encode(false);
    c.set_keep_alive(true);
    c.set_read_timeout(30, 0);
    c.set_default_headers({{"Cookie", cookie}});
    while (!stop) {
        const auto t0 = Clock::now();
        const auto b = c.Get("/cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13");
        const double batch_ms = ms_since(t0);
        if (!b || b->status != 200) {
            ++row.failures;
        } else {
            row.batch.push_back(batch_ms);
            const std::string body = b->body;
            const size_t at = body.find(';');
            const std::string id = at == std::string::npos ? "" : body.substr(at + 1, body.find(',', at) - at - 1);
            if (!id.empty() && std::all_of(id.begin(), id.end(), ::isdigit)) {
                const auto t1 = Clock::now();
                const auto s
                    = c.Get(("/cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;" + id + ",5;").c_str());
                if (s && s->status == 200)
                    row.save.push_back(ms_since(t1));
                else
                    ++row.failures;
            }
        }
        const auto next = t0 + std::chrono::milliseconds(500);
        while (!stop && Clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    const int students = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3000;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("down");
    {
        QFile exe(dir.path() + "/down/kssetup.exe");
        exe.open(QIODevice::WriteOnly);
        exe.write(QByteArray(8 << 20, 'x'));
    }
    std::fprintf(stderr, "seeding the demo with %d more students...\n", students);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(VELMORA_SERVER_BIN,
        {"--db", dir.path() + "/abuse.db", "--port", "0", "--demo", "--demo-students", QString::number(students),
            "--downloads", dir.path() + "/down"});
    int port = 0;
    for (int i = 0; i < 600 && !port && server.state() != QProcess::NotRunning; ++i) {
        server.waitForReadyRead(1000);
        const QByteArray line = server.readLine();
        if (line.contains("listening"))
            port = line.mid(line.lastIndexOf(':') + 1).trimmed().replace("/", "").toInt();
    }
    if (!port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const qint64 pid = server.processId();
    const std::string zhang = cookie_of(port, kZhangMing, "demo123");
    const std::string leader = cookie_of(port, kChenJing, "demo123");
    if (zhang.empty() || leader.empty()) {
        std::fprintf(stderr, "the demo teachers could not log in\n");
        return 1;
    }
    {
        httplib::Client c("127.0.0.1", port);
        c.set_default_headers({{"Cookie", leader}});
        const auto r = c.Get("/cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=5");
        std::fprintf(stderr, "cj_score.asp: %.2f MB\n", r ? double(r->body.size()) / (1 << 20) : 0.0);
    }
    // Each demo teacher logged in once per flooding address.
    std::vector<std::string> flooders;
    const char* names[] = {kZhangMing, "%C0%EE%BB%AA", "%CD%F5%B7%BC", "%D5%D4%C7%BF", kChenJing};
    const int ids[] = {1, 2, 3, 4, 5};

    std::vector<Row> rows;
    auto phase = [&](const std::string& name, Attack* attack) {
        Row row;
        row.phase = name;
        std::atomic<bool> stop {false};
        std::thread attacker;
        if (attack) {
            attacker = std::thread([&] { attack->run(stop); });
            std::this_thread::sleep_for(std::chrono::seconds(1));  // let the attack build up
        }
        std::thread t([&] { teacher(port, zhang, stop, row); });
        long peak = 0;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            peak = std::max(peak, resident_mb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stop = true;
        t.join();
        if (attacker.joinable())
            attacker.join();
        row.rss = peak;
        if (attack)
            row.attack = std::to_string(attack->replies) + " replies (" + std::to_string(attack->statuses[2]) + " 2xx, "
                + std::to_string(attack->statuses[0]) + " 429), " + std::to_string(attack->refused) + " closed";
        rows.push_back(row);
        std::fprintf(stderr, "%s done\n", name.c_str());
    };

    phase("baseline", nullptr);

    Attack slow {port, {2, 3, 4, 5, 6}, 64, 4096, 4096, 100, nullptr};
    slow.request = [&](long n) {
        if (n % 2 == 0)
            return std::string("GET /cj/down/kssetup.exe HTTP/1.1\r\nHost: x\r\n\r\n");
        return "GET /cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=5 HTTP/1.1\r\nHost: x\r\nCookie: " + leader
            + "\r\n\r\n";
    };
    phase("320 slow readers", &slow);

    for (int i = 0; i < 5; ++i)
        flooders.push_back(cookie_of(port, names[i], "demo123"));
    Attack reports {port, {7, 8, 9, 10}, 64, 0, 0, 5, nullptr};
    reports.request = [&](long n) {
        const int who = int(n % 5);
        return "GET /cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=" + std::to_string(ids[who])
            + "&n=" + std::to_string(n) + " HTTP/1.1\r\nHost: x\r\nCookie: " + flooders[size_t(who)] + "\r\n\r\n";
    };
    phase("256 reports in flight", &reports);

    Attack logins {port, {11, 12, 13, 14}, 64, 0, 0, 5, nullptr};
    logins.request = [&](long n) {
        const std::string name = n % 4 == 0 ? std::string(names[n % 5]) : "x" + std::to_string(n);
        return "GET /cj/net_login.asp?xx_id=1&js_name=" + name + "&password=wrong" + std::to_string(n)
            + " HTTP/1.1\r\nHost: x\r\n\r\n";
    };
    phase("wrong-login flood", &logins);

    server.terminate();
    server.waitForFinished(10000);

    std::printf("\n%-22s %8s %8s %8s %8s %6s %9s  %s\n", "phase", "batch50", "batch99", "save50", "save99", "fails",
        "RSS MB", "attack");
    for (const Row& r : rows)
        std::printf("%-22s %8.1f %8.1f %8.1f %8.1f %6ld %9ld  %s\n", r.phase.c_str(), percentile(r.batch, 0.5),
            percentile(r.batch, 0.99), percentile(r.save, 0.5), percentile(r.save, 0.99), r.failures, r.rss,
            r.attack.c_str());
    std::printf(
        "targets: under each attack batch and save p99 <= 100 ms, server <= 300 MB (ms; %d s a phase)\n", seconds);
    return 0;
}
