#include "test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handed to the processes the test program starts (death tests run in a new
// process of the same program), so that they make their folders inside it.
constexpr const char* kRootVariable = "FAIRLOFT_TEST_ROOT";

std::string RunFolder()
{
    static const std::string root = [] {
        if (const char* inherited = std::getenv(kRootVariable); inherited && *inherited)
            return std::string(inherited);
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/fairloft-tests-XXXXXX";
        if (!mkdtemp(name.data()))
            return std::string();
        // Others may pass through (not list it): a test that drops root
        // privileges still reaches its own folder inside.
        chmod(name.c_str(), 0711);
        static std::string made;
        static pid_t maker;
        made = name;
        maker = getpid();
        setenv(kRootVariable, made.c_str(), 1);
        // Only the process that made it: a forked death test that calls
        // exit() runs the same handler.
        std::atexit([] {
            if (getpid() == maker) {
                std::error_code ignored;
                std::filesystem::remove_all(made, ignored);
            }
        });
        return made;
    }();
    return root;
}

// Made as the program starts, before any death test can start a process
// that would make one of its own.
const std::string kRunFolder = RunFolder();

} // namespace

std::string MakeTestFolder()
{
    const std::string root = RunFolder();
    if (root.empty())
        return std::string();
    std::string name = root + "/test-XXXXXX";
    if (!mkdtemp(name.data()))
        return std::string();
    return name;
}

test_folder::test_folder() : path(MakeTestFolder())
{
}

test_folder::~test_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string test_folder::Write(const std::string& name, const std::string& bytes) const
{
    std::string full = Path(name);
    std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
