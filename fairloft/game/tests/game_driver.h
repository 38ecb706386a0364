#pragma once

#include <functional>
#include <string>
#include <vector>

class f_window;
class g_game;

// Plays scripted sessions of the game inside the test process: SDL on the
// dummy drivers, the generated data folder as working directory, a fresh
// HOME, and the real message loop. The script runs once per tick and acts
// only while no window moves or fades; it drives the game through pushed
// SDL events alone (pointer at a window's centre, keys with their
// characters). Every wait has a tick limit: passing it fails the test, with
// a shot of the screen where it stopped, and ends the session.
class game_driver
{
public:
    using finder = std::function<f_window*()>;
    using condition = std::function<bool()>;

    static constexpr int kWaitTicks = 500;

    game_driver();
    // Deletes the game, then restores HOME and the working directory.
    ~game_driver();
    game_driver(const game_driver&) = delete;
    game_driver& operator=(const game_driver&) = delete;

    // The generated data folder; whether it holds the game's data.
    static std::string DataFolder();
    static bool HasData();

    // Builds the game as the program's entry does, in the same HOME.
    void Start();
    // Deletes the game: it saves the settings.
    void Stop();
    const std::string& Home() const { return home; }

    // Script steps, run in order by Run.
    game_driver& Click(finder window, const std::string& what);
    // A key press and release; the character goes with the press.
    game_driver& Key(int sdlKey, unsigned short character = 0);
    game_driver& Type(const std::string& text);
    // Checked only at rest, unless atRest is false (a state that lasts only
    // while something moves).
    game_driver& WaitUntil(condition done, const std::string& what, int limit = kWaitTicks, bool atRest = true);
    // Waits that many ticks with the screen at rest.
    game_driver& Settle(int ticks = 10);
    // Runs f on the loop's thread when the screen is at rest (checks, shots).
    game_driver& Do(std::function<void()> f);
    game_driver& Shot(const std::string& name);
    // Waits for the game to end the message loop by itself.
    game_driver& WaitForLoopEnd(int limit = kWaitTicks);

    // Runs the message loop until the script has run (the driver then asks
    // the loop to quit) or the game ends it. The script is then emptied.
    void Run();
    bool ScriptDone() const { return scriptDone; }
    bool LoopEndedByGame() const { return endedByGame; }

    // The button labelled so among the children of parent, or null.
    static f_window* FindButton(f_window* parent, const char* label);
    // A title plane's button, found when the step runs.
    static finder PlaneButton(int plane, const char* label);
    // A button of a window held by a pointer of the game, found when the
    // step runs.
    template <typename T>
    static finder ButtonIn(T* const& parent, const char* label)
    {
        return [&parent, label]() { return FindButton(parent, label); };
    }
    // A window held by a pointer of the game, read when the step runs.
    template <typename T>
    static finder Static(T* const& pointer)
    {
        return [&pointer]() -> f_window* { return pointer; };
    }
    static void Centre(f_window* window, int& x, int& y);

    // Writes the display's back surface as name.png into the screenshot
    // folder (FAIRLOFT_SCREENSHOT_DIR, else the working directory).
    static void WriteShot(const std::string& name);

private:
    struct step
    {
        std::function<bool()> run; // true when done
        std::string what;
        int limit;
        int settleAfter;
        bool atRest = true;
    };

    static bool Tick(void* driver, int steps);
    void Fail(const std::string& why);
    void PushQuit();

    std::vector<step> script;
    size_t next = 0;
    int stepTicks = 0;
    int settle = 0;
    bool quitPushed = false;
    bool scriptDone = false;
    bool endedByGame = false;

    g_game* game = nullptr;
    std::string home;
    std::string savedHome;
    bool hadHome = false;
    std::string savedFolder;
};
