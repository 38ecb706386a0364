#pragma once

// Mesa keeps some of its GL state for the life of the process in the static
// storage of its libraries: the dispatch library (libglapi) holds the names
// of the extension entry points a driver adds, the DRI driver its own
// tables. The vendor library unloads the driver, and with it that storage,
// when the last display closes at the end of the program: what it held is
// then reachable from nothing and leak checkers report it. One more
// reference to each of those libraries, never given back, keeps them and
// their storage until the process ends, as Mesa intends.
namespace GLDispatch {

// Takes the references for the libraries already loaded; loads nothing.
// The number of libraries kept.
int keepLoaded();

} // namespace GLDispatch
