// Score publishing from the end-of-course sheet: the request that reaches a
// local server, the reply shown on the status line, and the request's end
// when the sheet or the game goes away first.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "f_display.h"
#include "f_window_button.h"
#include "f_window_text.h"
#include "g_app.h"
#include "g_game.h"
#include "game_driver.h"
#include "test_http_server.h"
#include "title_script.h"

namespace {

using reply = test_http_server::reply;
using fields = std::vector<std::pair<std::string, std::string>>;

const unsigned int kRed = 0xFF9696;
const unsigned int kWhite = 0xFFFFFF;
const int kStrokes[18] = {2, 3, 4, 1, 5, 6, 7, 2, 3, 4, 2, 3, 9, 2, 3, 4, 5, 12};

reply Reply(const std::string& body, int status = 200)
{
    reply r;
    r.status = status;
    r.body = body;
    return r;
}

// The fields of a form body in order, decoded; false unless the body is
// strictly name=value pairs joined by "&" whose bytes are letters, digits,
// "*-._", "+" or a "%" with two upper-case hex digits.
bool ParseForm(const std::string& body, fields& out)
{
    auto hex = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1; };
    out.clear();
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        std::string value;
        for (size_t i = eq + 1; i < pair.size(); i++) {
            const char c = pair[i];
            if (c == '+') {
                value += ' ';
            } else if (c == '%') {
                if (i + 2 >= pair.size() || hex(pair[i + 1]) < 0 || hex(pair[i + 2]) < 0)
                    return false;
                value += static_cast<char>(hex(pair[i + 1]) * 16 + hex(pair[i + 2]));
                i += 2;
            } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                       c == '-' || c == '.' || c == '_') {
                value += c;
            } else {
                return false;
            }
        }
        out.emplace_back(pair.substr(0, eq), value);
        start = end + 1;
    }
    return true;
}

// The sheet at the end of 18 holes of course B, shown directly.
void ShowSheet(const char* player)
{
    g_game::CleanupTitle();
    std::snprintf(g_game::_szPlayerName, sizeof g_game::_szPlayerName, "%s", player);
    g_game::_nMode = 3;
    g_game::_nCourseIndex = 1;
    int strokes = 0;
    for (int i = 0; i < 18; i++) {
        g_game::_nHolePar[i] = 3;
        g_game::_nHoleStrokes[i] = kStrokes[i];
        strokes += kStrokes[i];
    }
    g_game::_nCoursePar = 54;
    g_game::_nFinalScore = strokes - 54;
    g_game::_nPhase = 5;
    g_game::ShowEndOfCourse();
}

void SetHost(const std::string& host)
{
    setenv("FAIRLOFT_SCORE_HOST", host.c_str(), 1);
}

class Publishing : public GameSession
{
protected:
    // Emptied rather than removed: see game_driver::Start.
    void TearDown() override { SetHost(""); }

    // Publishes and waits until the reply has been handled.
    void Publish()
    {
        d.Click(game_driver::Static(g_game::_lpWndEndCourseBtPublish), "Publish score");
        d.WaitUntil([] { return !g_game::_lpHttpScore; }, "the reply");
    }
};

} // namespace

TEST(PublishStatus, EachReplyHasItsTextAndColour)
{
    auto bytes = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    const struct
    {
        int result;
        const char* data;
        unsigned long length;
        int text;
        unsigned int colour;
    } cases[] = {
        {0, "!0", 2, 93, kWhite},
        {0, "!0 and more", 11, 93, kWhite},
        {0, "!2", 2, 97, kRed},
        {0, "!3", 2, 98, kRed},
        {0, "!7", 2, 95, kRed},
        {0, "0!", 2, 95, kRed},
        // The length counts, not a terminating NUL.
        {0, "!0", 1, 95, kRed},
        {0, "", 0, 95, kRed},
        {0, nullptr, 0, 95, kRed},
        {2, "!0", 2, 95, kRed},
        {4, nullptr, 0, 94, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data ? c.data : "(null)") + " result " + std::to_string(c.result));
        const g_game::publish_status s = g_game::GetPublishStatus(c.result, bytes(c.data), c.length);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.colour, c.colour);
    }
}

// Each reply through the sheet's button; the one that publishes comes last,
// since it disables the button.
TEST_F(Publishing, TheStatusLineShowsEachReplyInItsColour)
{
    const struct
    {
        const char* what;
        reply served;
        int text;
        unsigned int colour;
    } cases[] = {
        {"!2", Reply("!2"), 97, kRed},
        {"!3", Reply("!3"), 98, kRed},
        {"!7", Reply("!7"), 95, kRed},
        {"x", Reply("x"), 95, kRed},
        {"!", Reply("!"), 95, kRed},
        {"empty", Reply(""), 95, kRed},
        {"HTTP 500", Reply("!0", 500), 95, kRed},
        {"closed port", Reply(""), 94, kRed},
        {"bad host", Reply(""), 94, kRed},
        {"!0", Reply("!0"), 93, kWhite},
    };
    std::vector<reply> script;
    for (const auto& c : cases)
        if (std::string(c.what) != "closed port" && std::string(c.what) != "bad host")
            script.push_back(c.served);
    test_http_server server(script);
    const std::string closedHost = "127.0.0.1:" + std::to_string(test_http_server::GetClosedPort());

    WaitForTitle(d);
    d.Do([] { ShowSheet("Kim"); });
    // A notification with no request pending (one queued before its
    // request was abandoned) is ignored.
    d.Do([] { g_game::_lpDisplay->Notify(6); });
    d.Settle(5);
    d.Do([] { EXPECT_STREQ(g_game::_lpWndEndCourseScoreStatus->GetText(), ""); });
    for (const auto& c : cases) {
        const std::string what = c.what;
        d.Do([&, what] {
            SetHost(what == "closed port" ? closedHost : what == "bad host" ? "scores.example/x" : server.GetHost());
        });
        Publish();
        d.Do([&c] {
            SCOPED_TRACE(c.what);
            EXPECT_STREQ(g_game::_lpWndEndCourseScoreStatus->GetText(), g_app::GetText(c.text));
            EXPECT_EQ(g_game::_lpWndEndCourseScoreStatus->GetTextColor(), c.colour);
            EXPECT_EQ(g_game::_lpWndEndCourseBtPublish->GetState() == f_window_state_disabled, c.text == 93);
        });
    }
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
    EXPECT_EQ(server.GetRequests().size(), script.size());
}

// The body of the course played, field by field; names that a form value
// must escape come back unchanged, as do bytes above 127 that a hand-edited
// settings file can give.
TEST_F(Publishing, TheServerReceivesTheCoursePlayedWithTheNameUnchanged)
{
    const std::vector<std::string> names = {"a&b=c", "100%", "+ x", "Zo\xEB \xFF\x80"};
    std::vector<reply> script(names.size(), Reply("!3"));
    test_http_server server(script);
    SetHost(server.GetHost());

    WaitForTitle(d);
    d.Do([] { ShowSheet("Player"); });
    for (const std::string& name : names) {
        d.Do([name] {
            std::snprintf(g_game::_szPlayerName, sizeof g_game::_szPlayerName, "%s", name.c_str());
        });
        Publish();
    }
    d.Run();
    ASSERT_TRUE(d.ScriptDone());

    const std::vector<test_http_server::request> requests = server.GetRequests();
    ASSERT_EQ(requests.size(), names.size());
    for (size_t n = 0; n < names.size(); n++) {
        SCOPED_TRACE(names[n]);
        EXPECT_EQ(requests[n].line, "POST /fairloft_score.php HTTP/1.0");
        fields expected = {{"player", names[n]}, {"mode", "3"}, {"course", "2"}};
        for (int i = 0; i < 18; i++)
            expected.emplace_back("hole" + std::to_string(i + 1), std::to_string(kStrokes[i]));
        fields got;
        ASSERT_TRUE(ParseForm(requests[n].body, got)) << requests[n].body;
        EXPECT_EQ(got, expected) << requests[n].body;
    }
}

// While a reply is on its way, a second press sends nothing and keeps the
// pending request; the game's end then cancels it before the reply.
TEST_F(Publishing, ASecondPublishWhilePendingSendsNothingAndQuittingCancels)
{
    reply held = Reply("!0");
    held.holdMs = 20000;
    test_http_server server({held, Reply("!0")});
    SetHost(server.GetHost());

    WaitForTitle(d);
    d.Do([] { ShowSheet("Kim"); });
    d.Click(game_driver::Static(g_game::_lpWndEndCourseBtPublish), "Publish score");
    d.WaitUntil([&] { return server.GetRequests().size() == 1 && server.GetRequests()[0].read; }, "the request");
    auto pending = std::make_shared<const void*>(nullptr);
    d.Do([pending] { *pending = g_game::_lpHttpScore; });
    d.Click(game_driver::Static(g_game::_lpWndEndCourseBtPublish), "Publish score again");
    d.Settle(10);
    d.Do([pending] {
        EXPECT_NE(*pending, nullptr);
        EXPECT_EQ(g_game::_lpHttpScore, *pending);
        EXPECT_STREQ(g_game::_lpWndEndCourseScoreStatus->GetText(), g_app::GetText(92));
        EXPECT_EQ(g_game::_lpWndEndCourseScoreStatus->GetTextColor(), 0x9696FFu);
    });
    d.Run();
    ASSERT_TRUE(d.ScriptDone());
    d.Stop();

    const std::vector<test_http_server::request> ended = server.WaitForEnded(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].closedByClient);
    EXPECT_FALSE(ended[0].answered);
    EXPECT_EQ(g_game::_lpHttpScore, nullptr);
}

// Leaving the sheet while the server holds its reply closes the connection
// before the reply; a reply released afterwards reaches nobody.
TEST_F(Publishing, LeavingTheSheetWhileAReplyIsDelayedCancelsIt)
{
    reply held = Reply("!0");
    held.holdMs = 20000;
    test_http_server server({held});
    SetHost(server.GetHost());

    WaitForTitle(d);
    d.Do([] { ShowSheet("Kim"); });
    d.Click(game_driver::Static(g_game::_lpWndEndCourseBtPublish), "Publish score");
    d.WaitUntil([&] { return server.GetRequests().size() == 1 && server.GetRequests()[0].read; }, "the request");
    d.Click(game_driver::ButtonIn(g_game::_lpWndEndCourseTextBg, "Main menu"), "Main menu");
    WaitForTitle(d);
    d.Do([&] {
        EXPECT_EQ(g_game::_lpHttpScore, nullptr);
        EXPECT_EQ(g_game::_lpWndEndCourseScoreStatus, nullptr);
        const std::vector<test_http_server::request> ended = server.WaitForEnded(1);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_TRUE(ended[0].closedByClient);
        EXPECT_FALSE(ended[0].answered);
        server.Release();
    });
    d.Settle(25);
    d.Do([] {
        EXPECT_EQ(g_game::_nPhase, 3);
        EXPECT_EQ(g_game::_lpHttpScore, nullptr);
    });
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}
