#pragma once

// Called last on a thread that SDL did not start (the GL start, a picture
// decoded ahead, a score sent) once it has called SDL: frees the record SDL
// keeps for that thread (its error text), which it would otherwise leave
// behind when the thread ends.
void F_EndOfWorkerThread();
