#include "test_http_server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Total lifetime from construction; Wait turns its end into wait_stop, so a hung client cannot
// stall a test past a minute.
constexpr long long kLifetimeMs = 60000;
// A request whose header block grows past this is ended without being parsed.
constexpr std::size_t kMaxHeaderBlock = 64 * 1024;
// Content-Length values above this are clamped, so at most this many body bytes are waited for.
constexpr std::size_t kMaxBody = 1024 * 1024;

long long NowMs()
{
    // steady_clock keeps deadlines unaffected by changes to the wall clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string("test_http_server: ") + what + ": " + std::strerror(errno));
}

// Binds port 0 of the zeroed address so the kernel picks a free port, then reads that port back
// with getsockname into port.
int LoopbackSocket(unsigned short& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        Fail("bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool IsContentLength(const std::string& header)
{
    static const char name[] = "content-length:";
    // Case-insensitive prefix match: "CONTENT-LENGTH: 5" matches, "Content-Length 5" (no colon)
    // does not.
    if (header.size() < sizeof name - 1)
        return false;
    for (std::size_t i = 0; i < sizeof name - 1; i++)
        if (std::tolower(static_cast<unsigned char>(header[i])) != name[i])
            return false;
    return true;
}

void SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would kill the test process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Any other failure stops sending silently; the caller cannot tell how much went out.
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

test_http_server::test_http_server(std::vector<reply> script) : script(std::move(script))
{
    listenFd = LoopbackSocket(port);
    if (listen(listenFd, 8) != 0) {
        close(listenFd);
        Fail("listen");
    }
    // The non-blocking read end lets Wait drain every wake byte in a loop that ends instead of
    // blocking once the pipe is empty.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(listenFd);
        Fail("pipe");
    }
    deadlineMs = NowMs() + kLifetimeMs;
    // The thread starts last, after every member Serve reads has been set.
    thread = std::thread(&test_http_server::Serve, this);
}

test_http_server::~test_http_server()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    (void)!write(wakePipe[1], "s", 1);
    // Joined before the pipe is closed, so Serve never polls a closed descriptor; Serve closes the
    // listening socket itself.
    thread.join();
    close(wakePipe[0]);
    close(wakePipe[1]);
}

std::string test_http_server::GetHost() const
{
    return "127.0.0.1:" + std::to_string(port);
}

void test_http_server::Release()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    (void)!write(wakePipe[1], "r", 1);
}

template <class Done>
std::vector<test_http_server::request> test_http_server::WaitUntil(Done done)
{
    std::unique_lock<std::mutex> guard(lock);
    // stopped also ends the wait, so a waiter asking for more requests than will ever come returns
    // once the server quits; it gets a copy of the records.
    changed.wait(guard, [&] { return stopped || done(); });
    return requests;
}

std::vector<test_http_server::request> test_http_server::WaitForRequests(std::size_t n)
{
    return WaitUntil([&] {
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                      [](const request& r) { return r.read; })) >= n;
    });
}

std::vector<test_http_server::request> test_http_server::WaitForEnded(std::size_t n)
{
    return WaitUntil([&] {
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                      [](const request& r) { return r.ended; })) >= n;
    });
}

std::vector<test_http_server::request> test_http_server::GetRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}

unsigned short test_http_server::GetClosedPort()
{
    unsigned short port = 0;
    close(LoopbackSocket(port));
    return port;
}

long long test_http_server::RemainingMs() const
{
    return deadlineMs - NowMs();
}

// Polls fd and the wake pipe, rechecking stopping and released under the lock on each round. It
// returns readable, released (only when untilRelease), timeout when ms runs out, or stop when the
// lifetime ends, stopping is set or poll fails.
test_http_server::wait_result test_http_server::Wait(int fd, long long ms, bool untilRelease)
{
    const long long until = NowMs() + ms;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                return wait_stop;
            if (untilRelease && released)
                return wait_released;
        }
        // Capped by the lifetime: with ms 20000 and 5000 ms of lifetime left, it polls for 5000
        // and then returns wait_stop.
        const long long left = std::min(until - NowMs(), RemainingMs());
        if (left <= 0)
            return RemainingMs() <= 0 ? wait_stop : wait_timeout;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno != EINTR)
            return wait_stop;
        // Drains the wake bytes so the next poll blocks again; the flags they announce are read at
        // the top of the loop.
        if (n > 0 && fds[1].revents) {
            char drain[16];
            while (read(wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        if (n > 0 && fds[0].revents)
            return wait_readable;
    }
}

bool test_http_server::Receive(int fd, std::string& into)
{
    char buffer[4096];
    ssize_t n;
    do
        n = recv(fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    // 0 means the peer closed; both that and an error report false.
    if (n <= 0)
        return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

void test_http_server::Publish(std::size_t index, const request& r)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        requests[index] = r;
    }
    changed.notify_all();
}

void test_http_server::Serve()
{
    // One accepted connection per script entry, the i-th getting script[i]; the loop also ends
    // early on a stop, a timeout or a failed accept.
    for (std::size_t i = 0; i < script.size(); i++) {
        if (Wait(listenFd, RemainingMs(), false) != wait_readable)
            break;
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The empty record is added before ServeOne so that Publish can write to it by index.
            requests.emplace_back();
        }
        ServeOne(fd, script[i], i);
        close(fd);
    }
    // Later connections are refused.
    close(listenFd);
    {
        std::lock_guard<std::mutex> guard(lock);
        stopped = true;
    }
    changed.notify_all();
}

void test_http_server::ServeOne(int fd, const reply& r, std::size_t index)
{
    request rec;
    // Marks the record finished and publishes it; closedByClient is true only where a recv saw the
    // peer close.
    auto end = [&](bool closedByClient) {
        rec.closedByClient = closedByClient;
        rec.ended = true;
        Publish(index, rec);
    };

    // The request line and headers, then as much body as Content-Length says.
    std::string in;
    std::size_t blockEnd;
    while ((blockEnd = in.find("\r\n\r\n")) == std::string::npos) {
        if (in.size() > kMaxHeaderBlock || Wait(fd, RemainingMs(), false) != wait_readable)
            return end(false);
        if (!Receive(fd, in))
            return end(true);
    }
    std::size_t contentLength = 0;
    std::size_t start = 0;
    while (start < blockEnd) {
        std::size_t lineEnd = in.find("\r\n", start);
        std::string line = in.substr(start, lineEnd - start);
        if (start == 0) {
            rec.line = line;
        } else {
            if (IsContentLength(line)) {
                std::size_t colon = line.find(':');
                // strtoull skips the spaces after the colon; the value is clamped to kMaxBody.
                contentLength = std::min<std::size_t>(std::strtoull(line.c_str() + colon + 1, nullptr, 10), kMaxBody);
            }
            rec.headers.push_back(line);
        }
        start = lineEnd + 2;
    }
    // Bytes after the blank line are the start of the body; any excess beyond Content-Length is
    // trimmed below.
    rec.body = in.substr(blockEnd + 4);
    while (rec.body.size() < contentLength) {
        if (Wait(fd, RemainingMs(), false) != wait_readable)
            return end(false);
        if (!Receive(fd, rec.body))
            return end(true);
    }
    rec.body.resize(std::min(rec.body.size(), contentLength));
    // Published before the reply is held back, so WaitForRequests sees the request while the
    // server is still holding.
    rec.read = true;
    Publish(index, rec);

    if (r.closeWithoutReply)
        return end(false);
    if (r.holdMs > 0) {
        const long long until = NowMs() + r.holdMs;
        for (;;) {
            // With untilRelease the hold ends at Release or at its time limit; data the client
            // sends meanwhile is discarded, and a close during the hold ends the record with
            // closedByClient set, as the cancel test expects.
            wait_result w = Wait(fd, std::max(0LL, until - NowMs()), true);
            if (w == wait_stop)
                return end(false);
            if (w != wait_readable)
                break;
            std::string ignored;
            if (!Receive(fd, ignored))
                return end(true);
        }
    }

    std::string out = r.raw;
    if (!r.useRaw)
        out = "HTTP/1.0 " + std::to_string(r.status) + " Reply\r\nContent-Type: text/plain\r\nContent-Length: " +
              std::to_string(r.body.size()) + "\r\n\r\n" + r.body;
    // Truncates the reply: cutAfter 9 on "HTTP/1.0 200 ..." sends only "HTTP/1.0 ".
    if (r.cutAfter < out.size())
        out.resize(r.cutAfter);
    SendAll(fd, out);
    rec.answered = true;
    Publish(index, rec);

    // Wait for the client to close, so that nothing it sends after the reply
    // resets the connection before the reply is read.
    shutdown(fd, SHUT_WR);
    std::string ignored;
    while (Wait(fd, RemainingMs(), false) == wait_readable && Receive(fd, ignored))
        ignored.clear();
    end(false);
}
