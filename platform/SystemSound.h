#pragma once

#include <QString>

// Event sounds by name from the freedesktop sound theme. The sound's file is
// looked up here: sounds/freedesktop/stereo/<name>.oga, .ogg or .wav under
// the XDG data folders, in their order. A found sound is played once through
// libcanberra's ALSA driver, on one context made at the first play. The only
// code that includes libcanberra.
namespace SystemSound {

// The file of the named sound; empty when the theme has none, or for a name
// that is not a plain file name.
QString findSound(const QString &name);

// Plays the named sound; false when it is not in the theme or could not be
// played. A missing sound device is logged once, never reported otherwise.
bool play(const QString &name);

} // namespace SystemSound
