// Score publishing: the end-of-course sheet sends the score to the game's web
// server through the engine's HTTP client, and the reply, announced by
// notification 6, is shown on the sheet's status line.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "f_debug.h"
#include "f_httpclient.h"
#include "f_window_button.h"
#include "f_window_text.h"
#include "g_app.h"
#include "g_game.h"

f_httpclient* g_game::_lpHttpScore = nullptr;
char g_game::_szPublishBody[1024] = "";
f_window_text* g_game::_lpWndEndCourseScoreStatus = nullptr;
f_window_button* g_game::_lpWndEndCourseBtPublish = nullptr;

namespace {

const char kDefaultScoreHost[] = "scores.fairloft.example";
const char kScorePath[] = "/fairloft_score.php";
const unsigned long kNotifyPublished = 6;

constexpr unsigned int kColourPublished = 0xFFFFFF;
constexpr unsigned int kColourPending = 0x9696FF;
constexpr unsigned int kColourFailed = 0xFF9696;

// A form value: letters, digits and "*-._" as they are, a space as "+",
// every other byte as "%XX". At most 3 bytes per byte of text.
void FormEncode(const char* text, char* out, size_t size)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n + 3 < size; p++) {
        const unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out[n++] = static_cast<char>(c);
        } else if (c == ' ') {
            out[n++] = '+';
        } else {
            out[n++] = '%';
            out[n++] = kHex[c >> 4];
            out[n++] = kHex[c & 15];
        }
    }
    out[n] = '\0';
}

void ShowStatus(int text, unsigned int colour)
{
    F_ASSERT(g_game::_lpWndEndCourseScoreStatus != nullptr);
    g_game::_lpWndEndCourseScoreStatus->SetTextColor(colour);
    g_game::_lpWndEndCourseScoreStatus->SetText(g_app::GetText(static_cast<unsigned int>(text)));
}

} // namespace

const char* g_game::GetScoreHost()
{
    const char* host = std::getenv("FAIRLOFT_SCORE_HOST");
    return host && host[0] ? host : kDefaultScoreHost;
}

g_game::publish_status g_game::GetPublishStatus(int result, const unsigned char* data, unsigned long length)
{
    const publish_status failed = {95, kColourFailed};
    if (result == 4)
        return {94, kColourFailed};
    if (result != 0 || !data || length < 2 || data[0] != '!')
        return failed;
    switch (data[1]) {
    case '0':
        return {93, kColourPublished};
    case '2':
        return {97, kColourFailed};
    case '3':
        return {98, kColourFailed};
    default:
        return failed;
    }
}

void g_game::PublishScore()
{
    // One request at a time: a second press while the first is on its way
    // would orphan the pending client.
    if (_lpHttpScore)
        return;

    _lpHttpScore = new f_httpclient(_lpDisplay, kNotifyPublished);
    if (_lpHttpScore->Connect(GetScoreHost()) != 0) {
        CancelPublish();
        ShowStatus(94, kColourFailed);
        return;
    }

    char player[3 * sizeof _szPlayerName];
    FormEncode(_szPlayerName, player, sizeof player);
    std::memset(_szPublishBody, 0, sizeof _szPublishBody);
    int n = std::snprintf(_szPublishBody, sizeof _szPublishBody, "player=%s&mode=%d&course=%d", player, _nMode,
                          _nCourseIndex + 1);
    for (int i = 0; i < 18 && n > 0 && n < static_cast<int>(sizeof _szPublishBody); i++)
        n += std::snprintf(_szPublishBody + n, sizeof _szPublishBody - static_cast<size_t>(n), "&hole%d=%d", i + 1,
                           _nHoleStrokes[i]);
    // The body is far below its buffer; a cut one would be a wrong score.
    F_ASSERT(n > 0 && n < static_cast<int>(sizeof _szPublishBody));

    if (_lpHttpScore->Request(f_http_method_post_form, kScorePath, _szPublishBody) != 0) {
        CancelPublish();
        ShowStatus(94, kColourFailed);
        return;
    }
    ShowStatus(92, kColourPending);
}

void g_game::HandlePublishReply()
{
    // A notification queued before its client was abandoned has no reader.
    if (!_lpHttpScore)
        return;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    const int result = _lpHttpScore->GetRequestResult(data, length);
    CancelPublish();

    F_ASSERT(_lpWndEndCourseScoreStatus != nullptr && _lpWndEndCourseBtPublish != nullptr);
    const publish_status status = GetPublishStatus(result, data, length);
    delete[] data;
    ShowStatus(status.text, status.colour);
    if (status.text == 93)
        _lpWndEndCourseBtPublish->SetState(f_window_state_disabled);
}

void g_game::CancelPublish()
{
    if (!_lpHttpScore)
        return;
    // Cancels a running transfer and joins its worker.
    _lpHttpScore->Disconnect();
    delete _lpHttpScore;
    _lpHttpScore = nullptr;
}
