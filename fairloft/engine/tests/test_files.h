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

// Makes a fresh folder for a test and returns its path (empty when it cannot).
// Every such folder lies in one folder per run of the test program, which the
// process that made it removes with all it holds when it ends: a death test's
// process, which ends without cleaning up, makes its folders in it too.
std::string MakeTestFolder();
