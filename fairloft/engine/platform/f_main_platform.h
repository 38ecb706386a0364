#pragma once

// The hook through which the program entry starts the application. The
// application defines it (the engine only declares it): it installs its
// texts, builds its first screen, runs the display's message loop and
// deletes what it built when the loop returns.
void F_RunApplication();
