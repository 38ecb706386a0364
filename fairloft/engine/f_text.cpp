/*
 * Resolves the engine's fatal-stop texts by index. Get asks the lookup installed through SetLookup
 * first and falls back to the built-in English strings, so an application table may override some
 * indices and leave the rest to the engine.
 */
#include "f_text.h"

f_text::lookup f_text::_lpLookup = nullptr;

namespace {

const char* EngineText(unsigned int n)
{
    switch (n) {
    case f_text::kTextOutOfMemory:
        return "Out of memory.\nPlease close other applications and try again.";
    case f_text::kTextSoundError:
        return "Internal error initializing sound library.\nPlease contact support for Fairloft";
    case f_text::kTextNotFound:
        return "%s not found.\nPlease re-install Fairloft and try again.";
    case f_text::kTextUnsupportedPixelFormat:
        return "Unsupported pixel format (%d)";
    case f_text::kTextUnsupportedImageFormat:
        return "Unsupported image format: %d bits";
    case f_text::kTextCorrupted:
        return "%s is corrupted\nPlease re-install Fairloft and try again.";
    case f_text::kTextFatalError:
        return "Fairloft error";
    default:
        // Unlisted indices, such as 2, 3 and 9 to 12, give null, which Get passes on when the
        // lookup has none either.
        return nullptr;
    }
}

} // namespace

void f_text::SetLookup(lookup fn)
{
    _lpLookup = fn;
}

const char* f_text::Get(unsigned int n)
{
    if (_lpLookup)
        if (const char* text = _lpLookup(n))
            return text;
    return EngineText(n);
}
