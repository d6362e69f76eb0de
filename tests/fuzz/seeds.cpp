// Writes the seeds that sit at and just over each reader's size limit. They
// are megabytes, so they are made at build time instead of kept in the tree.
// Usage: fuzz_seeds FOLDER   (FOLDER/<target>/<seed>, then FOLDER/stamp)
#include "backend/sources/answers.h"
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

// What a reader of compositors' answers is given: a byte for the reader (0,
// sway's tree), then sway's tree with as many views, as sway 1.7 describes
// them, as fit in `size` bytes, and spaces after it up to `size`.
std::string swayTree(size_t size) {
    const std::string head =
        R"({ "id": 1, "type": "root", "name": "root", "rect": { "x": 0, "y": 0, "width": 1280, "height": 1024 }, )"
        R"("nodes": [ { "id": 3, "type": "output", "name": "HEADLESS-1", "rect": { "x": 0, "y": 0, "width": 1280, )"
        R"("height": 1024 }, "nodes": [ { "id": 4, "type": "workspace", "name": "1", "nodes": [ )";
    const std::string tail = R"( ], "floating_nodes": [ ] } ], "floating_nodes": [ ] } ], "floating_nodes": [ ] })";
    const std::string view =
        R"({ "id": 11, "type": "con", "orientation": "none", "percent": 0.5, "urgent": false, "marks": [ ], )"
        R"("focused": false, "layout": "none", "border": "normal", "current_border_width": 2, "rect": { "x": 0, )"
        R"("y": 63, "width": 1280, "height": 480 }, "deco_rect": { "x": 0, "y": 0, "width": 1280, "height": 27 }, )"
        R"("window_rect": { "x": 2, "y": 0, "width": 1276, "height": 478 }, "geometry": { "x": 0, "y": 0, )"
        R"("width": 1276, "height": 478 }, "name": "a window's title, as long as a browser tab's often is", )"
        R"("window": null, "nodes": [ ], "floating_nodes": [ ], "focus": [ ], "fullscreen_mode": 0, "sticky": )"
        R"(false, "pid": 4242, "app_id": "foot", "visible": true, "max_render_time": 0, "shell": "xdg_shell", )"
        R"("inhibit_idle": false, "idle_inhibitors": { "user": "none", "application": "none" } })";
    std::string text = std::string(1, '\0') + head;
    for (bool first = true; text.size() + view.size() + 2 + tail.size() <= size; first = false)
        text += (first ? "" : ", ") + view;
    text += tail;
    text.append(size - text.size(), ' ');
    return text;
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
    const size_t lang = LANG_FILE_MAX, prf = pm::prf::kMaxProfileSize, answer = 1 + pm::kMaxAnswer;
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
              put(dir / "mask" / "largest-raw", mask) &&
              put(dir / "compositor" / "at-limit", swayTree(answer)) &&
              put(dir / "compositor" / "over-limit", swayTree(answer + 1)) && put(dir / "stamp", "");
    return ok ? 0 : 1;
}
