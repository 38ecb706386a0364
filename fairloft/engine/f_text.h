#pragma once

// The texts the engine shows on a fatal stop. The application installs its
// own table at start-up (same indices); until then, and for entries the
// table lacks, the engine's English texts are used.
class f_text
{
public:
    // Indices of the texts the engine and its applications pass to Abort.
    enum index : unsigned int
    {
        kTextOutOfMemory = 1,
        kTextSoundError = 4,
        kTextNotFound = 5,
        kTextUnsupportedPixelFormat = 6,
        kTextUnsupportedImageFormat = 7,
        kTextCorrupted = 8,
        kTextFatalError = 13,
    };

    // A lookup gives text n, or null when it has none.
    using lookup = const char* (*)(unsigned int n);

    // Installs the application's texts; null returns to the engine's own.
    static void SetLookup(lookup fn);
    // Text n from the installed lookup, else the engine's own; null when
    // neither has it.
    static const char* Get(unsigned int n);

private:
    static lookup _lpLookup;
};
