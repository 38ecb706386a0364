#pragma once

#include <string>

// The generated game data for the hole tests.
namespace hole_test_data
{
// Registers the generated archive once for the test program.
void UseArchive();
std::string DataDir();
} // namespace hole_test_data
