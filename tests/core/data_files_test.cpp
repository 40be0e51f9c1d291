#include "core/data_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A working directory and an installed data directory, each holding the
// files a case puts there.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "data_files_test.XXXXXX").string();
        root = mkdtemp(pattern.data());
        fs::create_directory(root / "work");
        fs::create_directory(root / "installed");
        previous = fs::current_path();
        fs::current_path(root / "work");
    }

    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path previous;
};

TEST_F(DataFiles, WorkingDirectoryFirstThenTheInstalledCopy)
{
    const std::string installed = (root / "installed").string();
    std::ofstream(root / "installed" / "both") << "x";
    std::ofstream(root / "work" / "both") << "x";
    std::ofstream(root / "installed" / "installedOnly") << "x";

    EXPECT_EQ(dataFilePath("both", installed), "both");
    EXPECT_EQ(dataFilePath("installedOnly", installed), installed + "/installedOnly");
    // Found nowhere: the name as the user would give it, for the message.
    EXPECT_EQ(dataFilePath("nowhere", installed), "nowhere");
    EXPECT_EQ(dataFilePath("installedOnly", ""), "installedOnly");
}

}  // namespace
