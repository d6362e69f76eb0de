// A temporary directory that is removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/perchkin-dos-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TempDir() {
        // The error_code overloads report failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        // A test may have left the directory at mode 0; without the owner's rights remove_all
        // could not list it.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content = "x") const {
        // The temporary stream closes at the end of the statement, so the file is written out
        // before the call returns.
        std::ofstream(*this / name, std::ios::binary) << content;
    }

  private:
    std::string path_;
};
