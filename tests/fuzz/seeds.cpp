// Writes the seeds that sit at and just over each reader's size limit. They
// are megabytes, so they are made at build time instead of kept in the tree.
// Usage: fuzz_seeds FOLDER   (FOLDER/<target>/<seed>, then FOLDER/stamp)
#include "l10n/langfile.h"
#include "prf/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// Repeats a line up to exactly `size` bytes; the last line is cut short.
std::string filled(std::string head, const std::string& line, size_t size) {
    while (head.size() + line.size() <= size)
        head += line;
    head += line.substr(0, size - head.size());
    return head;
}

// A language file of real keys, escapes and a stretch of other scripts.
std::string languageFile(size_t size) {
    return filled("\xEF\xBB\xBFLANG_NAME=Gr\xC3\xB6\xC3\x9F\x65\nLANG_ENGLISH=Big\nFONT=A,B\n",
                  "MENU_OPTION=~Optionen\\t\xE6\xBC\xA2\xE5\xAD\x97\\n\r\n# note\nB_NADE1=x\n",
                  size);
}

// A profile: our application and another's, with one long string last.
std::string profile(size_t size) {
    std::string head = "[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\nLANG=\"de\"\n"
                       "[other]\nK=\"%0A";
    std::string text = filled(head, "abcdefgh", size - 2);
    return text + "\"\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const size_t lang = LANG_FILE_MAX, prf = pm::prf::kMaxProfileSize;
    const size_t maskMost = 3 + 64 * 64 * 3; // width, height, mode, 64 x 64 raw pels
    std::string mask(maskMost, '\0');
    mask[0] = mask[1] = char(63);
    mask[2] = 1;
    for (size_t i = 3; i < maskMost; i++)
        mask[i] = char((i / 3) % 7 == 0 ? 0xFF : 0x10);
    bool ok = put(dir / "langfile" / "at-limit.txt", languageFile(lang)) &&
              put(dir / "langfile" / "over-limit.txt", languageFile(lang + 1)) &&
              put(dir / "profile" / "at-limit.ini", profile(prf)) &&
              put(dir / "profile" / "over-limit.ini", profile(prf + 1)) &&
              put(dir / "mask" / "largest-raw", mask) && put(dir / "stamp", "");
    return ok ? 0 : 1;
}
