// Score publishing from the end-of-course sheet: not built yet, the publish
// button does nothing.

#include "g_game.h"

f_window_text* g_game::_lpWndEndCourseScoreStatus = nullptr;
f_window_button* g_game::_lpWndEndCourseBtPublish = nullptr;

void g_game::PublishScore() {}
