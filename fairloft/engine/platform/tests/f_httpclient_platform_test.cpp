/*
 * Tests f_httpclient against a scripted loopback server. Each test builds a test_http_server with
 * a list of replies, drives a client through Connect, Request and GetRequestResult, and checks
 * both the client's result codes and what the server recorded. The client reports completion only
 * through an SDL user event carrying its notification id, which WaitForNotification polls for; the
 * tick test instead waits in the engine's message loop. SetUp empties the notification queue and
 * TearDown calls f_httpclient::Cleanup, so each test starts without leftovers. The codes seen are
 * 0 for a usable reply, 2 for a refused or failed request, and 4 for a bad host or no server.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "f_anim.h"
#include "f_display.h"
#include "f_httpclient.h"
#include "f_window.h"
#include "test_http_server.h"
#include "test_screen.h"

namespace {

// The id each client is made with; WaitForNotification and HandleLoopEvent ignore notifications
// carrying any other id.
constexpr unsigned long kNotifyId = 6;
const char kPath[] = "/fairloft_score.php";

using reply = test_http_server::reply;

// Takes events until the client's notification arrives; false if none comes
// within a minute (the client gives up after 30 s, so that is a fault).
bool WaitForNotification()
{
    // The Uint32 subtraction stays correct even if the tick counter wraps between the two reads.
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetTicks() - start < 60000) {
        SDL_Event e;
        // Every other event taken here is dropped, not put back.
        while (SDL_PollEvent(&e))
            if (e.type == SDL_USEREVENT && e.user.code == 2 &&
                reinterpret_cast<uintptr_t>(e.user.data1) == kNotifyId)
                return true;
        // Sleeps a millisecond between polls so the wait does not spin a core for up to a minute.
        SDL_Delay(1);
    }
    return false;
}

// code is GetRequestResult's return value; body is filled only when code is 0.
struct outcome
{
    int code;
    std::string body;
};

outcome TakeResult(f_httpclient& client)
{
    unsigned char* data = nullptr;
    // Starts at 99 rather than 0, so the failure branch proves that GetRequestResult set it to 0.
    unsigned long length = 99;
    outcome o{client.GetRequestResult(data, length), {}};
    if (o.code == 0) {
        EXPECT_NE(data, nullptr);
        // Assigning with an explicit length keeps any zero bytes, which Bytes() replies contain
        // (index 219 gives 219*7+3 = 1536, which is 0 mod 256).
        o.body.assign(reinterpret_cast<const char*>(data), length);
    } else {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0u);
    }
    // The buffer belongs to the caller from here on; on failure it is nullptr, and delete[] on
    // nullptr does nothing.
    delete[] data;
    return o;
}

class HttpClientTest : public ::testing::Test
{
protected:
    // Discards notifications left by earlier tests, so the emptiness check in the cancel test sees
    // only its own.
    void SetUp() override { test_screen::TakeNotifications(); }
    void TearDown() override { f_httpclient::Cleanup(); }

    // One exchange through a new client, as the game makes it.
    static outcome Exchange(const std::string& host, const char* body = "a=1")
    {
        f_httpclient client(test_screen::GetDisplay(), kNotifyId);
        EXPECT_EQ(client.Connect(host.c_str()), 0);
        EXPECT_EQ(client.Request(f_http_method_post_form, kPath, body), 0);
        // A missing notification becomes code -1, which no case expects, so the caller's check
        // fails with a readable body.
        if (!WaitForNotification())
            return {-1, "no notification"};
        outcome o = TakeResult(client);
        EXPECT_EQ(client.Disconnect(), 0);
        return o;
    }
};

// Byte i is (i*7+3) mod 256, for example 3, 10, 17; since 7 is odd, any 256 consecutive bytes hold
// every value once.
std::string Bytes(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i++)
        s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

} // namespace

TEST_F(HttpClientTest, ConnectTakesAHostNameOrIPv4AddressWithAnOptionalPort)
{
    const char* good[] = {"scores.fairloft.example", "localhost", "127.0.0.1:8080", "a-b.c9:1",
                          "x:65535", "0.0.0.0", "255.255.255.255:80"};
    const char* bad[] = {"", "http://x", "x/y", "x:", "x:0", "x:65536", "x:123456", "x:80:80", "user@x",
                         "x y", "-x", "x-", "x..y", ".x", "x.", "256.1.1.1", "1.2.3", "1.2.3.4.5", "01.2.3.4",
                         "[::1]:80", "x?y", "x#y", "x\\y", "caf\xc3\xa9", "x:+80", "x: 80"};
    f_httpclient client(test_screen::GetDisplay(), kNotifyId);
    for (const char* host : good)
        EXPECT_EQ(client.Connect(host), 0) << host;
    for (const char* host : bad)
        EXPECT_EQ(client.Connect(host), 4) << host;
    EXPECT_EQ(client.Connect(nullptr), 4);
    // A 64-character label is refused even though every character in it is allowed.
    EXPECT_EQ(client.Connect((std::string(64, 'a') + ".b").c_str()), 4);
}

TEST_F(HttpClientTest, RequestRefusesOtherMethodsBadPathsAndASecondRequest)
{
    // The 20 s hold keeps the request in flight while the second Request and the early TakeResult
    // are checked.
    test_http_server server({reply{.body = "!0", .holdMs = 20000}});
    f_httpclient client(test_screen::GetDisplay(), kNotifyId);
    // Without a host there is nothing to ask.
    EXPECT_EQ(client.Request(f_http_method_post_form, kPath, ""), 2);
    ASSERT_EQ(client.Connect(server.GetHost().c_str()), 0);
    // Only f_http_method_post_form is accepted; each of these values, including the out-of-range
    // -1, gives 2.
    for (int method : {0, 1, 2, 4, -1})
        EXPECT_EQ(client.Request(static_cast<f_http_method>(method), kPath, ""), 2) << method;
    for (const char* path : {static_cast<const char*>(nullptr), "", "x", "//x y", "/a#b", "/a\nb", "/\xc3\xa9"})
        EXPECT_EQ(client.Request(f_http_method_post_form, path, ""), 2) << (path ? path : "null");
    // A null body is accepted and sent as an empty body, as the server's record checks below.
    EXPECT_EQ(client.Request(f_http_method_post_form, kPath, nullptr), 0);
    // A second request while one is pending is refused and never reaches the server.
    EXPECT_EQ(client.Request(f_http_method_post_form, kPath, "b=2"), 2);
    // No result while the reply is on its way.
    EXPECT_EQ(TakeResult(client).code, 2);

    // Ends the server's hold early, so the reply goes out without waiting the 20 s.
    server.Release();
    ASSERT_TRUE(WaitForNotification());
    EXPECT_EQ(TakeResult(client).body, "!0");
    // The result is handed out once.
    EXPECT_EQ(TakeResult(client).code, 2);
    // Only one request reached the server, with the empty body of the null.
    auto requests = server.WaitForEnded(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(HttpClientTest, EveryReplyGivesAResultCodeAndAtMostTheCap)
{
    const std::size_t cap = f_httpclient::kMaxReply;
    // One header line longer than the cap makes the header block alone exceed it, although the
    // body is only 2 bytes.
    const std::string huge = "HTTP/1.0 200 OK\r\nX: " + std::string(cap, 'h') + "\r\nContent-Length: 2\r\n\r\n!0";
    struct
    {
        const char* what;
        reply r;
        int code;
        std::string body;
    } cases[] = {
        {"2xx body", {.status = 200, .body = "!0"}, 0, "!0"},
        {"empty 2xx", {.status = 204}, 0, ""},
        {"any bytes", {.status = 299, .body = Bytes(1000)}, 0, Bytes(1000)},
        {"exactly the cap", {.body = Bytes(cap)}, 0, Bytes(cap)},
        {"without a length", {.useRaw = true, .raw = "HTTP/1.0 200 OK\r\n\r\n!3"}, 0, "!3"},
        {"server error", {.status = 500, .body = "!0"}, 2, ""},
        {"redirect", {.useRaw = true, .raw = "HTTP/1.0 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n"}, 2, ""},
        {"over the cap", {.body = Bytes(cap + 1)}, 2, ""},
        {"over the cap, no length", {.useRaw = true, .raw = "HTTP/1.0 200 OK\r\n\r\n" + Bytes(cap + 1)}, 2, ""},
        {"headers over the cap", {.useRaw = true, .raw = huge}, 2, ""},
        {"cut-off body", {.body = Bytes(100), .cutAfter = 80}, 2, ""},
        {"cut-off status line", {.body = "!0", .cutAfter = 9}, 2, ""},
        {"closed without a reply", {.closeWithoutReply = true}, 2, ""},
        {"not HTTP", {.useRaw = true, .raw = "!0"}, 2, ""},
    };
    // The server answers its n-th connection with script[n], and each Exchange opens exactly one
    // connection, so the cases must stay in script order.
    std::vector<reply> script;
    for (const auto& c : cases)
        script.push_back(c.r);
    test_http_server server(script);
    for (const auto& c : cases) {
        outcome o = Exchange(server.GetHost());
        EXPECT_EQ(o.code, c.code) << c.what;
        // Compared with EXPECT_TRUE so that a failure prints only the size, not a megabyte of
        // body.
        EXPECT_TRUE(o.body == c.body) << c.what << ": " << o.body.size() << " bytes";
    }
}

TEST_F(HttpClientTest, NoServerOnThePortGivesFour)
{
    // Connect accepts the host; the refusal shows up only later, as result code 4 after the
    // notification.
    outcome o = Exchange("127.0.0.1:" + std::to_string(test_http_server::GetClosedPort()));
    EXPECT_EQ(o.code, 4);
}

TEST_F(HttpClientTest, TheServerGetsAFormPostOverHttp10)
{
    test_http_server server({reply{.body = "!0"}});
    const std::string body = "player=a%26b%3Dc&mode=3&course=1&hole1=4";
    ASSERT_EQ(Exchange(server.GetHost(), body.c_str()).code, 0);
    auto requests = server.WaitForEnded(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].line, "POST /fairloft_score.php HTTP/1.0");
    EXPECT_EQ(requests[0].body, body);
    const auto& headers = requests[0].headers;
    auto has = [&](const std::string& h) { return std::find(headers.begin(), headers.end(), h) != headers.end(); };
    EXPECT_TRUE(has("Host: " + server.GetHost()));
    EXPECT_TRUE(has("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(has("Content-Length: " + std::to_string(body.size())));
    // Any header other than Host, Accept or Content-* makes this check fail.
    for (const auto& h : headers)
        EXPECT_TRUE(h.rfind("Host:", 0) == 0 || h.rfind("Accept:", 0) == 0 || h.rfind("Content-", 0) == 0) << h;
}

TEST_F(HttpClientTest, DisconnectOrDeleteCancelsAHeldReplyWithoutANotification)
{
    // One held reply per loop pass; connections are served in order, so the delete pass uses the
    // second.
    test_http_server server({reply{.body = "!0", .holdMs = 20000}, reply{.body = "!0", .holdMs = 20000}});
    for (bool byDelete : {false, true}) {
        auto client = std::make_unique<f_httpclient>(test_screen::GetDisplay(), kNotifyId);
        ASSERT_EQ(client->Connect(server.GetHost().c_str()), 0);
        ASSERT_EQ(client->Request(f_http_method_post_form, kPath, "a=1"), 0);
        // Waits until the server has read the request, so the cancel hits a request in flight; the
        // delete pass asks for 2 because the first pass's request also counts.
        ASSERT_EQ(server.WaitForRequests(byDelete ? 2 : 1).size(), byDelete ? 2u : 1u);
        if (byDelete)
            client.reset();
        else
            EXPECT_EQ(client->Disconnect(), 0);
        auto requests = server.WaitForEnded(byDelete ? 2 : 1);
        const auto& r = requests.at(byDelete ? 1 : 0);
        EXPECT_TRUE(r.closedByClient) << byDelete;
        EXPECT_FALSE(r.answered) << byDelete;
        // Cancelling must not post a late notification for the dropped request.
        EXPECT_TRUE(test_screen::TakeNotifications().empty()) << byDelete;
        if (client) {
            // Reached only in the Disconnect pass, where the client survives and must hold no
            // result.
            EXPECT_EQ(TakeResult(*client).code, 2);
        }
    }
}

namespace {

// Shared by the test and the two callbacks through the global loop pointer, which is set only
// while the message loop runs.
struct loop_state
{
    test_http_server* server;
    int ticks = 0;
    int ticksAtNotification = -1;
};
loop_state* loop = nullptr;

bool KeepTicking(void*, int)
{
    // The fifth tick releases the held reply, so any notification must come after it.
    if (++loop->ticks == 5)
        loop->server->Release();
    return true;
}

bool HandleLoopEvent(f_window*, f_event event, int, int, unsigned int param)
{
    if (event == f_event_notify && param == kNotifyId) {
        loop->ticksAtNotification = loop->ticks;
        // Stops the ticks before the loop ends, so KeepTicking never runs after loop is reset to
        // nullptr.
        f_anim::StopAnim(KeepTicking, nullptr);
        F_ExitMessageLoop(0);
    }
    return true;
}

} // namespace

TEST_F(HttpClientTest, TicksKeepArrivingWhileAReplyIsHeldBack)
{
    test_http_server server({reply{.body = "!0", .holdMs = 20000}});
    loop_state state{&server};
    loop = &state;
    f_window root(test_screen::GetDisplay());
    root.SetEventHandler(HandleLoopEvent);
    f_httpclient client(test_screen::GetDisplay(), kNotifyId);
    ASSERT_EQ(client.Connect(server.GetHost().c_str()), 0);
    ASSERT_EQ(client.Request(f_http_method_post_form, kPath, "a=1"), 0);
    // The server answers only after the fifth tick: the loop must run on.
    f_anim::StartAnim(KeepTicking, nullptr);
    test_screen::GetDisplay()->MessageLoop();
    loop = nullptr;
    // At least 5 proves the animation ticks kept running while the request was pending.
    EXPECT_GE(state.ticksAtNotification, 5);
    EXPECT_EQ(TakeResult(client).body, "!0");
}

TEST_F(HttpClientTest, CleanupLetsALaterClientStartAgain)
{
    test_http_server server({reply{.body = "!2"}, reply{.body = "!3"}});
    EXPECT_EQ(Exchange(server.GetHost()).body, "!2");
    f_httpclient::Cleanup();
    // The repeated call must be harmless before a new client starts again.
    f_httpclient::Cleanup();
    EXPECT_EQ(Exchange(server.GetHost()).body, "!3");
}
