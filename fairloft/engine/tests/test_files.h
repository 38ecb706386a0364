#pragma once

#include <string>

// A fresh folder for one test's files, removed with everything in it.
class test_folder
{
public:
    test_folder();
    ~test_folder();
    // Writes bytes to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Path(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

std::string ReadWholeFile(const std::string& path);
