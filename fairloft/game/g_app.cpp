/*
 * Maps text numbers to the game's interface texts and fatal messages through one fixed table. The
 * table is sized by TextCount, so an extra entry fails to compile and a missing one would be null.
 * Several entries are printf formats. Empty entries hold numbers that nothing shows, so later
 * entries keep their indices. GetText reads an entry with no bound check, while LookupText, which
 * F_RunApplication installs as the engine's lookup, checks the bound first.
 */
#include "g_app.h"

namespace {

// Entries that several screens show share one string, so that equal texts
// stay equal when one is reworded.
const char szCaption[] = "Fairloft";
// This string sits at both 20 and 28 in the table, and the next two and the congratulations each
// appear twice as well; the caption above appears once.
const char szPracticeHole[] = "Practice hole";
// A format that takes one int.
const char szHoleN[] = "Hole %d";
const char szScore[] = "Score";
// Two %d conversions, filled in order: the course's par, then the final score; the doubled \n
// leaves a blank line.
const char szCongratulations[] =
    "Congratulations!\n\nYou just completed the par %d course. Your\nfinal score is %d.";

// Indices are fixed: the fatal messages and every screen refer to them by
// number. Entries nothing shows stay so that the others keep their places.
const char* const text[g_app::TextCount] = {
    /*   0 */ "Assertion failed in Fairloft version 1.6.\r\nPlease contact support with this information.\r\n\r\nModule:\t%s\r\nLine:\t%d\r\n\r\nStack trace:\r\n%s",
    /*   1 */ "Out of memory.\nPlease close other applications and try again.",
    /*   2 */ "Error starting DirectDraw.\nPlease install DirectX 5.0 or better and restart this product.",
    /*   3 */ "DirectDraw error 0x%08x.\nPlease make sure DirectX 5.0 or better is installed.\nAlso try closing other applications and restarting the game.",
    /*   4 */ "Internal error initializing sound library.\nPlease contact support for Fairloft",
    /*   5 */ "%s not found.\nPlease re-install Fairloft and try again.",
    /*   6 */ "Unsupported pixel format (%d)",
    /*   7 */ "Unsupported image format: %d bits",
    /*   8 */ "%s is corrupted\nPlease re-install Fairloft and try again.",
    /*   9 */ "Internal error %d\nPlease contact support for Fairloft",
    /*  10 */ "Fairloft version 1.6 terminated due to an internal error.\r\nPlease contact support with this information.\r\n\r\nException:\t0x%08x (%s)\r\nParameters:\t0x%08x 0x%08x\r\n\r\nStack trace:\r\n%s",
    /*  11 */ "&E-mail to support...",
    /*  12 */ "&Quit",
    /*  13 */ "Fairloft error",
    /*  14 */ "Fairloft error report",
    /*  15 */ "DirectX version error",
    /*  16 */ szCaption,
    /*  17 */ "Untitled",
    /*  18 */ "Fairloft needs DirectX 5.0 or better.\r\nYou can download it from http://www.microsoft.com/directx/\r\nPlease install it and start Fairloft again.",
    /*  19 */ "Fairloft - a mini-golf game by the Fairloft team, 2026 - version %s",
    /*  20 */ szPracticeHole,
    /*  21 */ "Play course",
    /*  22 */ "",
    /*  23 */ "Credits",
    /*  24 */ "Exit game",
    /*  25 */ szHoleN,
    /*  26 */ "Holes 1-9",
    /*  27 */ "Holes 10-18",
    /*  28 */ szPracticeHole,
    /*  29 */ "First 9 holes",
    /*  30 */ "Last 9 holes",
    /*  31 */ "18 holes",
    /*  32 */ "Course A",
    /*  33 */ "Course B",
    /*  34 */ "Course C",
    /*  35 */ "Random course",
    /*  36 */ "Enter your name",
    /*  37 */ "Character",
    /*  38 */ "Male",
    /*  39 */ "Female",
    /*  40 */ "Edit",
    /*  41 */ "Ball",
    /*  42 */ "Normal",
    /*  43 */ "Light",
    /*  44 */ "Heavy",
    /*  45 */ "Start playing",
    /*  46 */ "Programmed by",
    /*  47 */ "The Fairloft team",
    /*  48 */ "Graphics and design by",
    /*  49 */ "The Fairloft artists",
    /*  50 */ "Music by",
    /*  51 */ "The Fairloft musicians",
    /*  52 */ "Visit the Fairloft web site for more games",
    /*  53 */ "The Fairloft team, 2026",
    /*  54 */ "Par %d",
    /*  55 */ "Strokes %d",
    /*  56 */ szHoleN,
    /*  57 */ szScore,
    /*  58 */ "Next hole",
    /*  59 */ "Finish",
    /*  60 */ "Stop playing course?",
    /*  61 */ "Play",
    /*  62 */ "",
    /*  63 */ szCongratulations,
    /*  64 */ "Publish score",
    /*  65 */ "Main menu",
    /*  66 */ "Hole in one!",
    /*  67 */ "Albatross!",
    /*  68 */ "Eagle!",
    /*  69 */ "Birdie!",
    /*  70 */ "Par!",
    /*  71 */ "Bogey",
    /*  72 */ "Double bogey",
    /*  73 */ "Triple bogey",
    /*  74 */ "Quadruple bogey",
    /*  75 */ "Quintuple bogey",
    /*  76 */ "Too many strokes",
    /*  77 */ "Please wait",
    /*  78 */ "Score sheet",
    /*  79 */ "Hole",
    /*  80 */ "Par",
    /*  81 */ "Strokes",
    /*  82 */ szScore,
    /*  83 */ "Total",
    /*  84 */ "", "", "", "", "", "", "", "",
    /*  92 */ "Publishing...",
    /*  93 */ "Published at http://scores.fairloft.example/",
    /*  94 */ "Failed to connect. You may need to dial up.",
    /*  95 */ "Failed to send score to server.",
    /*  96 */ "",
    /*  97 */ "Server failure. Please try again soon.",
    /*  98 */ "Invalid request.",
    /*  99 */ "", "", "", "", "", "", "", "", "", "", "",
    /* 110 */ szCongratulations,
    /* 111 */ "Hair",
    /* 112 */ "Skin",
    /* 113 */ "Outfit",
    /* 114 */ "Body",
    /* 115 */ "Done",
    /* 116 */ "Cancel",
};

} // namespace

const char* g_app::GetText(unsigned int n)
{
    // Unchecked: n must be below TextCount, as the header requires, and LookupText is the checked
    // form.
    return text[n];
}

const char* g_app::LookupText(unsigned int n)
{
    // For n = 116 it returns the last entry and for 117 it returns null. An empty entry returns an
    // empty string, never null, so a blank text stays distinct from an unknown number.
    return n < TextCount ? text[n] : nullptr;
}
