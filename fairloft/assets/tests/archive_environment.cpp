#include <gtest/gtest.h>

#include "assets_files.h"
#include "f_resource.h"

namespace {

// Resources are opened the game's way: from the generated archive first.
class ArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ(f_resource::AddArchive((assets_files::DataDir() + "/data.orb").c_str()), f_resource_ok);
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ArchiveEnvironment);

} // namespace
