/*
 * Runs at most one HTTP POST at a time per client on a worker thread, using libcurl's multi
 * interface after checking the host and path by hand. Connect checks and stores the host; Request
 * resets the shared result under the lock and starts Run, which sets up an easy handle, polls
 * until the transfer ends or a stop is asked, classifies the outcome and posts the display
 * notification; GetRequestResult hands the result over once. StopWorker sets stop, wakes both the
 * curl poll and the notification wait, and joins; Request, Disconnect and the destructor call it.
 * libcurl's global setup is shared by all clients through the static counters below.
 */
#include "f_httpclient_platform.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>

#include "../f_debug.h"
#include "../f_display.h"
#include "f_thread_platform.h"

// _bInitialized makes curl_global_init run only on the first construction after start or Cleanup;
// _bAvailable records its success, and without it Request answers 2; _nClients counts live clients
// for Cleanup's assertion.
bool f_httpclient_platform::_bInitialized = false;
bool f_httpclient_platform::_bAvailable = false;
int f_httpclient_platform::_nClients = 0;

namespace {

// Handed to libcurl: 10 s to connect and 30 s for the whole transfer; kPollMs bounds each
// curl_multi_poll wait, so the loop calls curl_multi_perform at least every 100 ms.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTotalTimeoutMs = 30000;
constexpr long kPollMs = 100;
constexpr std::size_t kMaxPath = 2048;

bool IsDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsLabelChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A dotted quad of decimal numbers 0 to 255 without leading zeros (which
// resolvers would read as octal).
bool IsIPv4(std::string_view s)
{
    int parts = 0;
    while (true) {
        std::size_t dot = s.find('.');
        std::string_view part = s.substr(0, dot);
        if (!IsDigits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        // At most three digits, so stoi cannot overflow here.
        if (std::stoi(std::string(part)) > 255)
            return false;
        parts++;
        if (dot == std::string_view::npos)
            break;
        s.remove_prefix(dot + 1);
    }
    return parts == 4;
}

// A host name of letters, digits and hyphens in dot-separated labels, or an
// IPv4 address; a name whose last label is a number must be an address.
bool IsHostName(std::string_view s)
{
    // 253 characters in all and 63 per label are the usual DNS limits.
    if (s.empty() || s.size() > 253)
        return false;
    std::string_view rest = s;
    std::string_view last;
    while (true) {
        std::size_t dot = rest.find('.');
        std::string_view label = rest.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!IsLabelChar(c))
                return false;
        last = label;
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    return !IsDigits(last) || IsIPv4(s);
}

bool IsValidHost(const char* text)
{
    if (!text)
        return false;
    std::string_view s(text);
    // The port follows the first colon: "example.com:8080" gives host "example.com" and port 8080;
    // "host:" fails on an empty port and "a:b:1" because "b:1" is not all digits. Without a colon,
    // substr(0, npos) takes the whole text.
    std::size_t colon = s.find(':');
    if (colon != std::string_view::npos) {
        std::string_view port = s.substr(colon + 1);
        if (!IsDigits(port) || port.size() > 5)
            return false;
        // Five digits at most keep stoi in range; 0 and 70000 are then refused.
        int value = std::stoi(std::string(port));
        if (value < 1 || value > 65535)
            return false;
    }
    return IsHostName(s.substr(0, colon));
}

// An absolute path (with an optional query) of visible ASCII characters.
bool IsPlainPath(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    std::size_t n = std::strlen(path);
    if (n > kMaxPath)
        return false;
    for (std::size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // Control characters, space, DEL, non-ASCII bytes and a '#' fragment are refused, so the
        // URL built from host and path needs no escaping.
        if (c <= 0x20 || c >= 0x7F || c == '#')
            return false;
    }
    return true;
}

// Filled by the worker's callbacks; header bytes are only counted, to cap them.
struct received
{
    std::vector<unsigned char> body;
    std::size_t headerBytes = 0;
};

// A short count makes libcurl end the transfer with a write error.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<received*>(user);
    const size_t n = size * count;
    // Written as a subtraction because body.size() never exceeds kMaxReply, so it cannot wrap,
    // whereas size() + n could; the short count makes the transfer fail, which Classify turns into
    // 2.
    if (n > f_httpclient_platform::kMaxReply - r->body.size())
        return 0;
    r->body.insert(r->body.end(), data, data + n);
    return n;
}

size_t CountHeader(char*, size_t size, size_t count, void* user)
{
    auto* r = static_cast<received*>(user);
    const size_t n = size * count;
    // The same cap applied to the header block on its own.
    if (n > f_httpclient_platform::kMaxReply - r->headerBytes)
        return 0;
    r->headerBytes += n;
    return n;
}

// Stops at the first option libcurl refuses. The body and the header list are used by libcurl
// without being copied, so they must outlive the transfer: Run keeps both until the handle is
// removed.
bool Configure(CURL* easy, const std::string& url, const std::string& body, curl_slist* headers, received* r)
{
    // Plain http only and no proxy: the request goes straight to the host;
    // redirects are not followed and the body is never decompressed.
    return curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(f_httpclient_platform::kMaxReply)) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_WRITEDATA, r) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CountHeader) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HEADERDATA, r) == CURLE_OK;
}

// 0 for a whole 2xx reply; 4 when no connection was made; 2 otherwise.
int Classify(CURLcode code, CURL* easy)
{
    switch (code) {
    case CURLE_OK: {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // A completed exchange with a 404 is still CURLE_OK here and becomes 2; a 200 or 204 gives
        // 0.
        return status >= 200 && status <= 299 ? 0 : 2;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return 4;
    case CURLE_OPERATION_TIMEDOUT: {
        // A time-out before the connection was made is a connection failure.
        curl_off_t connected = 0;
        // CONNECT_TIME_T stays 0 when no connection was made.
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        return connected == 0 ? 4 : 2;
    }
    default:
        return 2;
    }
}

} // namespace

f_httpclient_platform::f_httpclient_platform(f_display* display, unsigned long notifyId)
    : display(display), notifyId(notifyId)
{
    _nClients++;
    if (_bInitialized)
        return;
    _bInitialized = true;
    _bAvailable = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

f_httpclient_platform::~f_httpclient_platform()
{
    StopWorker();
    _nClients--;
}

int f_httpclient_platform::Connect(const char* name)
{
    if (!IsValidHost(name))
        return 4;
    host = name;
    return 0;
}

int f_httpclient_platform::Request(f_http_method method, const char* path, const char* body)
{
    // Checked before touching the lock; a client without a successful Connect has an empty host.
    if (method != f_http_method_post_form || !_bAvailable || host.empty() || !IsPlainPath(path))
        return 2;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A second request is refused rather than queued.
        if (running)
            return 2;
    }
    // A finished worker may still be posting the previous notification.
    StopWorker();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Cleared before running is set, so GetRequestResult cannot hand out the previous result
        // meanwhile.
        hasResult = false;
        result = 2;
        reply.clear();
        running = true;
    }
    try {
        // The URL and body are built here and moved into the thread, so the worker never reads
        // host; a null body becomes an empty one.
        worker = std::thread(&f_httpclient_platform::Run, this, "http://" + host + path, std::string(body ? body : ""));
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(lock);
        running = false;
        return 2;
    }
    return 0;
}

int f_httpclient_platform::GetRequestResult(unsigned char*& data, unsigned long& length)
{
    data = nullptr;
    length = 0;
    std::lock_guard<std::mutex> guard(lock);
    // An unfinished or absent result reads like a failed request; the caller waits for the
    // notification.
    if (running || !hasResult)
        return 2;
    // Cleared first, so a second call answers 2 even after a failure.
    hasResult = false;
    if (result != 0)
        return result;
    // An empty 2xx reply still gives a zero-length array the caller must delete[], with length 0.
    data = new unsigned char[reply.size()];
    if (!reply.empty())
        std::memcpy(data, reply.data(), reply.size());
    length = reply.size();
    // Assigning an empty vector releases the storage, unlike clear().
    reply = {};
    return 0;
}

int f_httpclient_platform::Disconnect()
{
    StopWorker();
    std::lock_guard<std::mutex> guard(lock);
    hasResult = false;
    reply = {};
    host.clear();
    return 0;
}

void f_httpclient_platform::Cleanup()
{
    if (!_bInitialized)
        return;
    F_ASSERT(_nClients == 0);
    if (_bAvailable)
        curl_global_cleanup();
    _bInitialized = false;
    _bAvailable = false;
}

void f_httpclient_platform::StopWorker()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // stop is set and multi read under the same lock with which the worker publishes and
        // clears multi, so the wakeup never reaches a handle already cleaned up.
        stop = true;
        if (multi)
            curl_multi_wakeup(static_cast<CURLM*>(multi));
    }
    wake.notify_all();
    // Without a worker this only resets the flags; after the join, stop is cleared so the next Run
    // is not stopped at once.
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> guard(lock);
    stop = false;
    running = false;
}

void f_httpclient_platform::Run(std::string url, std::string body)
{
    received r;
    int code = 2;
    CURL* easy = curl_easy_init();
    CURLM* m = curl_multi_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // Any failure in setup skips the transfer: code stays 2 and the result is still announced.
    if (easy && m && headers && Configure(easy, url, body, headers, &r) &&
        curl_multi_add_handle(m, easy) == CURLM_OK) {
        {
            std::lock_guard<std::mutex> guard(lock);
            multi = m;
        }
        bool done = false;
        CURLcode outcome = CURLE_OK;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(lock);
                // Checked before each perform, so a stop asked during setup ends the loop before
                // any network work.
                if (stop)
                    break;
            }
            int active = 0;
            if (curl_multi_perform(m, &active) != CURLM_OK)
                break;
            // No active transfer means it ended; its DONE message carries libcurl's outcome.
            if (active == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(m, &left))
                    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                        outcome = msg->data.result;
                        done = true;
                    }
                break;
            }
            // A stop wakes the poll at once (curl_multi_wakeup).
            if (curl_multi_poll(m, nullptr, 0, kPollMs, nullptr) != CURLM_OK)
                break;
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            // Cleared before the handles are cleaned up, for the reason given in StopWorker.
            multi = nullptr;
        }
        if (done)
            code = Classify(outcome, easy);
        curl_multi_remove_handle(m, easy);
    }
    curl_slist_free_all(headers);
    if (easy)
        curl_easy_cleanup(easy);
    if (m)
        curl_multi_cleanup(m);

    bool announce;
    {
        std::lock_guard<std::mutex> guard(lock);
        running = false;
        // A stopped worker records nothing and posts nothing, which is how a disconnected or
        // deleted client gets no notification.
        announce = !stop;
        if (announce) {
            result = code;
            if (code == 0)
                reply = std::move(r.body);
            hasResult = true;
        }
    }
    if (announce)
        PostNotification();
    F_EndOfWorkerThread();
}

void f_httpclient_platform::PostNotification()
{
    if (!display)
        return;
    // Retries every 10 ms until Notify accepts; the predicate makes wait_for return true once stop
    // is set, ending the retries so StopWorker's join finishes.
    for (;;) {
        if (display->Notify(notifyId))
            return;
        // SDL's queue is full: try again shortly, unless stopped.
        std::unique_lock<std::mutex> guard(lock);
        if (wake.wait_for(guard, std::chrono::milliseconds(10), [this] { return stop; }))
            return;
    }
}
