#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../f_object.h"

class f_display;

// Request methods; 3 is a POST with a form-encoded body, the only one served.
enum f_http_method
{
    f_http_method_post_form = 3,
};

// One HTTP exchange with a web server over libcurl. The transfer runs on a
// worker thread, so the message loop never waits for the network; its end is
// announced by the display's Notify with the client's notification id.
// Every operation returns 0 on success: 2 for a failed request, 4 when no
// connection could be made. Only the main thread calls a client.
class f_httpclient_platform : public f_object
{
public:
    f_httpclient_platform(f_display* display, unsigned long notifyId);
    // Cancels a running transfer and joins the worker: no notification is
    // posted by a deleted client.
    ~f_httpclient_platform() override;

    // Takes the server: a host name or an IPv4 address with an optional
    // ":port", nothing else (4). Nothing is opened: the request connects.
    int Connect(const char* host);
    // Starts one request on a worker thread: a POST of the path on the host
    // with the body. 2 for another method, without a host, for a path that
    // is no plain absolute path, while a request is running, or when the
    // thread cannot start.
    int Request(f_http_method method, const char* path, const char* body);
    // After the notification: 0 with the reply's body for a 2xx reply (a
    // buffer then owned by the caller, freed with delete[]; no terminating
    // NUL); 4 when no connection could be made; 2 for any other failure or
    // when there is no result (yet). The result is handed out once.
    int GetRequestResult(unsigned char*& data, unsigned long& length);
    // Cancels a running transfer, joins the worker and forgets the host and
    // any result.
    int Disconnect();

    // Releases libcurl; no client may exist. A later client sets it up again.
    static void Cleanup();

    // The largest reply body (and, apart, the largest header block) read.
    static constexpr unsigned long kMaxReply = 64 * 1024;

protected:
    f_display* display;
    unsigned long notifyId;

private:
    // Asks the worker to stop (transfer or notification) and joins it.
    void StopWorker();
    void Run(std::string url, std::string body);
    // Posts the notification until it is queued or the worker is stopped.
    void PostNotification();

    std::string host;
    std::thread worker;
    std::mutex lock;
    std::condition_variable wake;
    // Guarded by lock.
    bool stop = false;
    bool running = false;
    bool hasResult = false;
    int result = 2;
    std::vector<unsigned char> reply;
    // The worker's multi handle while it polls, so that a stop wakes it.
    void* multi = nullptr;

    static bool _bInitialized;
    static bool _bAvailable;
    static int _nClients;
};
