// A throw-away language directory for one test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Makes a fresh directory under the system's temporary path, lets a test write files into it, and
// removes the whole tree when the object ends. Copying is deleted, so only one object removes it.
class LangDir {
  public:
    LangDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "perchkin-lang-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, hence the writable string. If it fails, root_
        // stays empty and the destructor removes nothing.
        if (mkdtemp(tmpl.data())) root_ = tmpl;
    }
    ~LangDir() {
        // Takes the errors of remove_all, which would otherwise throw out of a destructor.
        std::error_code ec;
        if (!root_.empty()) {
            chmodAll();
            std::filesystem::remove_all(root_, ec);
        }
    }
    LangDir(const LangDir&) = delete;
    LangDir& operator=(const LangDir&) = delete;

    // The directory as langScan wants it: with its trailing separator.
    std::string dir() const { return root_ + "/"; }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

  private:
    void chmodAll() const {
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
            if (e.is_regular_file(ec)) chmod(e.path().c_str(), 0644);
    }
    std::string root_;
};
