#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A local HTTP server for tests: it listens on 127.0.0.1 on an ephemeral
// port, on its own thread, and serves one scripted reply per connection, in
// order; once the script is used up it takes no more connections. It records
// each request and stops when deleted, or by itself after 60 s.
class test_http_server
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    struct reply
    {
        // "HTTP/1.0 <status> Reply" with a Content-Length and the body.
        int status = 200;
        std::string body{};
        // When set, these bytes are sent as they are instead.
        bool useRaw = false;
        std::string raw{};
        // Only this many bytes of the reply are sent; then the connection
        // is closed.
        std::size_t cutAfter = npos;
        // The connection is closed without a reply once the request is read.
        bool closeWithoutReply = false;
        // The reply is held back this long, or until Release, or until the
        // client closes the connection.
        int holdMs = 0;
    };

    struct request
    {
        std::string line;                 // without the line end
        std::vector<std::string> headers; // as sent, without line ends
        std::string body;                 // as many bytes as Content-Length gives
        bool answered = false;            // the reply (or its cut-off start) was sent
        bool closedByClient = false;      // the client closed before the reply
        bool read = false;                // the request was read whole
        bool ended = false;               // the connection is closed
    };

    explicit test_http_server(std::vector<reply> script);
    ~test_http_server();
    test_http_server(const test_http_server&) = delete;
    test_http_server& operator=(const test_http_server&) = delete;

    // "127.0.0.1:<port>".
    std::string GetHost() const;
    unsigned short GetPort() const { return port; }
    // Ends every hold now, and makes later holds end at once.
    void Release();
    // Waits until n requests have been read, or n connections have ended,
    // or the server has stopped; returns the records so far.
    std::vector<request> WaitForRequests(std::size_t n);
    std::vector<request> WaitForEnded(std::size_t n);
    std::vector<request> GetRequests();

    // A port of 127.0.0.1 on which nothing listens.
    static unsigned short GetClosedPort();

private:
    void Serve();
    void ServeOne(int fd, const reply& r, std::size_t index);
    // Waits until fd is readable (or closed), for at most ms and never past
    // the server's end; with untilRelease, Release also ends the wait.
    enum wait_result { wait_readable, wait_released, wait_timeout, wait_stop };
    wait_result Wait(int fd, long long ms, bool untilRelease);
    // Reads what is there; false at the end of the stream or on an error.
    bool Receive(int fd, std::string& into);
    long long RemainingMs() const;
    void Publish(std::size_t index, const request& r);
    template <class Done> std::vector<request> WaitUntil(Done done);

    std::vector<reply> script;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    unsigned short port = 0;
    long long deadlineMs = 0;
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock.
    std::vector<request> requests;
    bool stopping = false;
    bool released = false;
    bool stopped = false;
};
