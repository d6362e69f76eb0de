/*
 * Turns what GNOME Shell tells about the extension into one sentence for the user, and installs
 * the matching variant when that helps. gnomeExtensionAdvice leads: it sorts the reported state,
 * and only for a missing or outdated extension reads the Shell's major version, looks up a variant
 * in the table made by the build and has writeGnomeExtension put it into the user's data folder.
 * That walks down folder by folder on open descriptors and replaces nothing but an empty folder or
 * a copy that carries the mark. Failures travel back as text in `why` and end up in the advice.
 */
#include "backend/sources/gnome_extension.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace pm {

// Made by the build from desktop/gnome-shell/*/perchkin@perchkin.
extern const GnomeExtensionVariant kGnomeExtensionVariants[];
extern const int kGnomeExtensionVariantCount;

namespace {

using nlohmann::json;

// The member that marks a copy as Perchkin's, so that a later Perchkin may
// replace it; GNOME Shell ignores members it does not know.
constexpr const char* kMark = "written-by-perchkin";
// More than any metadata.json of ours; a larger one is not ours.
constexpr size_t kMetadataLimit = 64 * 1024;

// Major versions a variant's metadata lists.
std::vector<int> listedMajors(const GnomeExtensionVariant& v) {
    std::vector<int> majors;
    // Parsed without exceptions: broken text gives a discarded value, which is no object, so the
    // variant simply lists nothing. Strings that are no version enter the list as 0, which both
    // users of the list pass over.
    json m = json::parse(v.metadata, nullptr, false);
    if (!m.is_object() || !m.contains("shell-version") || !m["shell-version"].is_array()) return majors;
    for (const json& s : m["shell-version"])
        if (s.is_string()) majors.push_back(gnomeShellMajor(s.get<std::string>()));
    return majors;
}

// Owns one descriptor and closes it when it dies; -1 stands for none.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Swaps instead of closing: the descriptor held before goes to `o` and is closed when that
    // dies. The folder walk in writeGnomeExtension relies on this to drop each parent.
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// A folder under `parent`, made when missing; never a link. `made` tells
// whether it was made here; `path` names it in `why`.
int openFolder(int parent, const char* name, const std::string& path, bool& made, std::string& why) {
    // Reset on each call, so after a walk it tells about the last folder only.
    made = false;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // When another process makes the folder first, mkdirat fails and `made` stays false; the
        // second open still succeeds, and the caller then checks the contents.
        if (mkdirat(parent, name, 0755) == 0) made = true;
        fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        // Saved at once, since building the strings may change errno.
        int e = errno;
        why = path + (e == ELOOP || e == ENOTDIR ? std::string(" is a link or not a folder") : ": " + std::string(std::strerror(e)));
    }
    return fd;
}

// The text of a file in `dir`, not through a link, up to the limit;
// false when it cannot be read or is larger.
bool readSmall(int dir, const char* name, std::string& text) {
    // O_NONBLOCK keeps the open from hanging on a pipe of that name, which the check for a regular
    // file then refuses.
    Fd fd(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMetadataLimit)
        return false;
    text.clear();
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buf, size_t(n));
        // Checked again while reading, as the file may have grown since fstat.
        if (text.size() > kMetadataLimit) return false;
    }
}

bool isEmpty(int dir) {
    // Opened anew rather than duplicated: closedir closes the descriptor it was given, and a
    // duplicate would share its read position with `dir`.
    int copy = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure counts as not empty, so a folder that cannot be looked into is not taken for a free
    // one.
    if (copy < 0) return false;
    DIR* d = fdopendir(copy);
    if (!d) {
        // fdopendir takes the descriptor over only when it succeeds.
        close(copy);
        return false;
    }
    bool empty = true;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(d);
    return empty;
}

// A whole file in `dir` under `name`: written beside it first, then renamed
// over it, so that the Shell never reads half of one and a link in its
// place is replaced, not followed.
bool writeFile(int dir, const char* name, const std::string& text, std::string& why) {
    // Process id, time and a counter make the temporary name differ between processes and between
    // calls; should it exist all the same, O_EXCL makes the open fail instead of reusing the file.
    static unsigned serial = 0;
    std::string temp = std::string(".") + name + "." + std::to_string(getpid()) + "." +
                       std::to_string(unsigned(std::time(nullptr)) ^ ++serial);
    Fd fd(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        why = std::string("cannot write ") + name + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so `done` moves on by what was accepted.
        ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is named instead.
            why = std::string("cannot write ") + name + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            unlinkat(dir, temp.c_str(), 0);
            return false;
        }
        done += size_t(n);
    }
    // The temporary file lies in the same folder because a rename replaces its target in one step
    // only within one file system.
    if (renameat(dir, temp.c_str(), dir, name) != 0) {
        why = std::string("cannot write ") + name + ": " + std::strerror(errno);
        unlinkat(dir, temp.c_str(), 0);
        return false;
    }
    return true;
}

// Printable, and short: the Shell's error text goes onto one line.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        // At most 200 bytes are kept, 203 with the dots.
        if (out.size() >= 200) {
            out += "...";
            break;
        }
        // Without the cast, bytes of UTF-8 letters would be negative where char is signed, and
        // would turn into spaces.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    }
    return out;
}

const std::string kEnable = std::string("`gnome-extensions enable ") + kGnomeExtensionUuid + "`";

} // namespace

GnomeExtensionState gnomeExtensionState(const GnomeExtensionInfo& info) {
    // Asked first: an extension the Shell does not list is missing, whatever number `state` holds.
    if (!info.listed) return GnomeExtensionState::Missing;
    // The Shell sends a double, so 1.0 is cut to 1. The -1 set when the Shell did not answer falls
    // through to Unknown.
    switch (int(info.state)) {
    case 1: // enabled
    case 8: // being enabled
        return GnomeExtensionState::Enabled;
    case 2: // disabled
    case 6: // found, never enabled
    case 7: // being disabled
        return GnomeExtensionState::Disabled;
    case 3:
        return GnomeExtensionState::Error;
    case 4:
        return GnomeExtensionState::OutOfDate;
    case 99: // uninstalled
        return GnomeExtensionState::Missing;
    default:
        return GnomeExtensionState::Unknown;
    }
}

// The leading number, which must have one to three digits and end the text or be followed by a
// dot; anything else gives 0. "46.2" and "46" give 46, "40.beta" gives 40, while "46beta" and
// "1234" give 0. The digit limit also keeps the sum from overflowing.
int gnomeShellMajor(const std::string& version) {
    int major = 0;
    size_t i = 0;
    for (; i < version.size() && i < 4 && version[i] >= '0' && version[i] <= '9'; ++i)
        major = major * 10 + (version[i] - '0');
    bool ends = i == version.size() || version[i] == '.';
    return i > 0 && i < 4 && ends ? major : 0;
}

const GnomeExtensionVariant* gnomeExtensionVariantFor(int major) {
    // Needed because unreadable entries in a variant's list are 0 as well and would match an
    // unknown version.
    if (major <= 0) return nullptr;
    for (int i = 0; i < kGnomeExtensionVariantCount; ++i)
        for (int m : listedMajors(kGnomeExtensionVariants[i]))
            if (m == major) return &kGnomeExtensionVariants[i];
    return nullptr;
}

void gnomeExtensionVersions(int& oldest, int& newest) {
    oldest = newest = 0;
    for (int i = 0; i < kGnomeExtensionVariantCount; ++i)
        for (int m : listedMajors(kGnomeExtensionVariants[i])) {
            // 0 means none seen yet. Lists of 45, 46 and then 42, 43 give 42 and 46; with nothing
            // listed both stay 0.
            if (m > 0 && (oldest == 0 || m < oldest)) oldest = m;
            if (m > newest) newest = m;
        }
}

bool gnomeMetadataIsOurs(const std::string& text) {
    json m = json::parse(text, nullptr, false);
    // The object test must come first, as value() throws on anything else. A missing member yields
    // null, which equals neither the name nor true, and the mark must be the boolean, not the
    // word.
    return m.is_object() && m.value("uuid", json()) == kGnomeExtensionUuid && m.value(kMark, json()) == true;
}

// Writes the variant's two files into the extension's folder under the user's data home. Each
// early return but NotOurs leaves the reason in `why`; `path` is filled in before the disk is
// touched, so that messages can name the target.
GnomeCopyResult writeGnomeExtension(const GnomeExtensionVariant& variant,
                                    const std::function<const char*(const char*)>& getenv) {
    GnomeCopyResult r;
    // The data home itself is the user's to choose, a link or not; below it
    // every folder is one we find or make.
    std::string base;
    std::vector<const char*> below;
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    // Only an absolute path counts; a relative or empty one falls back to HOME.
    if (data && data[0] == '/') {
        base = data;
    } else if (home && home[0] == '/') {
        base = home;
        // Under HOME these two are walked like the rest, so they are made when missing and refused
        // when they are links.
        below = {".local", "share"};
    } else {
        r.why = "neither XDG_DATA_HOME nor HOME names a folder";
        return r;
    }
    for (const char* f : {"gnome-shell", "extensions", kGnomeExtensionUuid}) below.push_back(f);
    r.path = base;
    for (const char* name : below) r.path += std::string("/") + name;
    Fd dir(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        r.why = base + ": " + std::strerror(errno);
        return r;
    }
    bool made = false;
    std::string at = base;
    for (const char* name : below) {
        at += std::string("/") + name;
        // Opened relative to the parent's descriptor, not by the whole path: a folder renamed
        // higher up during the walk does not lead it elsewhere.
        Fd next(openFolder(dir.get(), name, at, made, r.why));
        if (next.get() < 0) return r;
        dir = std::move(next);
    }
    // Only a copy of ours, or an empty folder, is replaced.
    std::string old;
    // Tested from cheap to costly: a folder made just now needs no look inside. Metadata that is
    // absent, unreadable or over the limit counts as not ours.
    if (!made && !isEmpty(dir.get()) && !(readSmall(dir.get(), "metadata.json", old) && gnomeMetadataIsOurs(old))) {
        r.result = GnomeCopy::NotOurs;
        return r;
    }
    // Checked before the first write, so damaged metadata leaves the folder's files as they were.
    json metadata = json::parse(variant.metadata, nullptr, false);
    if (!metadata.is_object()) {
        r.why = "the extension carried inside Perchkin is damaged";
        return r;
    }
    // What gnomeMetadataIsOurs looks for on a later run; without it our own copy would be left
    // alone as someone else's.
    metadata[kMark] = true;
    // The metadata last: the Shell reads the folder as an extension once it is there.
    if (!writeFile(dir.get(), "extension.js", variant.script, r.why) ||
        !writeFile(dir.get(), "metadata.json", metadata.dump(2) + "\n", r.why))
        return r;
    r.result = GnomeCopy::Written;
    return r;
}

// Not a mere lookup: for a missing or outdated extension it may create folders and write files.
// The other states return at once with text only.
std::string gnomeExtensionAdvice(const GnomeExtensionInfo& info, const std::string& shellVersion,
                                 const std::function<const char*(const char*)>& getenv) {
    const std::string it = std::string("the GNOME Shell extension ") + kGnomeExtensionUuid;
    GnomeExtensionState state = gnomeExtensionState(info);
    switch (state) {
    case GnomeExtensionState::Enabled:
        return it + " is enabled but does not answer";
    case GnomeExtensionState::Disabled:
        return it + " is not enabled: run " + kEnable;
    case GnomeExtensionState::Error:
        return it + " is in error" + (info.error.empty() ? std::string() : ": " + oneLine(info.error));
    case GnomeExtensionState::Unknown:
        return it + " is not enabled (see README, Wayland)";
    case GnomeExtensionState::Missing:
    case GnomeExtensionState::OutOfDate:
        break;
    }
    int major = gnomeShellMajor(shellVersion);
    std::string shell = major ? "GNOME Shell " + std::to_string(major) : std::string("this GNOME Shell");
    std::string what = state == GnomeExtensionState::Missing ? it + " is not installed"
                                                             : it + " is out of date for " + shell;
    const GnomeExtensionVariant* variant = gnomeExtensionVariantFor(major);
    // Comes before the variant test, since version 0 never has a variant and would otherwise be
    // reported as one that is not carried.
    if (!major)
        return what + ", and GNOME Shell does not tell its version, so Perchkin cannot tell which one it runs";
    if (!variant) {
        int oldest = 0, newest = 0;
        gnomeExtensionVersions(oldest, newest);
        return what + ", and this Perchkin carries none for " + shell + " (only for GNOME Shell " +
               std::to_string(oldest) + " to " + std::to_string(newest) + ")";
    }
    GnomeCopyResult copy = writeGnomeExtension(*variant, getenv);
    switch (copy.result) {
    case GnomeCopy::Written:
        return what + "; Perchkin wrote the one for " + shell + " to " + copy.path +
               ": log out and in again, then run " + kEnable;
    case GnomeCopy::NotOurs:
        return what + ", and " + copy.path +
               " holds a copy that Perchkin did not write, so it is left alone: remove it and start Perchkin "
               "again to have the right one written";
    case GnomeCopy::Failed:
        break;
    }
    // `path` is empty when no data folder could be worked out; the sentence then leaves the place
    // out and gives only the reason.
    return what + "; Perchkin could not write the one for " + shell + (copy.path.empty() ? "" : " to " + copy.path) +
           " (" + copy.why + ")";
}

} // namespace pm
