#include "test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

test_folder::test_folder()
{
    char name[] = "/tmp/fairloft-test-XXXXXX";
    if (mkdtemp(name))
        path = name;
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
