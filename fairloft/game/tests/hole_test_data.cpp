#include "hole_test_data.h"

#include <gtest/gtest.h>

#include "f_resource.h"

namespace hole_test_data
{
std::string DataDir()
{
    return FAIRLOFT_DATA_DIR;
}

void UseArchive()
{
    static bool added = false;
    if (added)
        return;
    ASSERT_EQ(f_resource::AddArchive((DataDir() + "/data.orb").c_str()), f_resource_ok);
    added = true;
}
} // namespace hole_test_data
