// Saving onto a full disk: the save reports failure and the old profile
// survives whole. A small tmpfs when this process may mount one (in a mount
// namespace of its own, so nothing outlives the test), and a file-size limit,
// which any user can set.
#include "shared/paths.h"
#include "settings/profile.h"

#include "child.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

size_t filesIn(const std::string& dir) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        (void)e, n++;
    return n;
}

// Saves once, fills the disk, saves again: 0 when the second save failed and
// left the first one's file.
int saveOntoFullDisk(const std::string& dir, const std::function<bool()>& fill) {
    std::snprintf(profilePath, sizeof profilePath, "%s/perchkin.ini", dir.c_str());
    std::snprintf(appName, sizeof appName, "perchkin");
    posRatio = 75;
    if (!profileSave(0)) return 1;
    const std::string before = readAll(profilePath);
    if (!fill()) return hostile::kSkipped;
    posRatio = 10;
    useMsg = 0;
    if (profileSave(0)) return 2;
    if (readAll(profilePath) != before) return 3;
    if (filesIn(dir) != 2) return 4; // the profile and the filler, no temporary file
    posRatio = 0;
    if (!profileLoad(0) || posRatio != 75) return 5;
    return 0;
}

class FullDisk : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/perchkin-hostile-disk-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(FullDisk, TmpfsOfAFewKilobytes) {
    int rc = hostile::inChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
            return hostile::kSkipped;
        return saveOntoFullDisk(dir, [&] {
            // Fill every block that is left.
            std::FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
            if (!f) return false;
            static const char block[512] = {};
            while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
            }
            std::fclose(f);
            return true;
        });
    });
    if (rc == hostile::kSkipped) GTEST_SKIP() << "no permission to mount a tmpfs here";
    EXPECT_EQ(rc, 0) << "the child's first failed check";
}

TEST_F(FullDisk, FileSizeLimit) {
    int rc = hostile::inChild([&] {
        return saveOntoFullDisk(dir, [&] {
            std::ofstream(dir + "/filler") << "x";
            // Writes past 16 bytes fail with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{16, 16};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
    });
    EXPECT_EQ(rc, 0) << "the child's first failed check";
}

} // namespace
