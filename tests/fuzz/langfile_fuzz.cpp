// Language files of arbitrary bytes. The bytes sit in a memory file reached
// through /proc/self/fd, so langParseFile reads them exactly as it reads a
// file in the language directory, without touching the disk.
#include "fuzz_check.h"

#include "l10n/langfile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The descriptor is made once and kept for the life of the process; each run refills the same
// file.
int memoryFile() {
    static int fd = memfd_create("perchkin-lang", MFD_CLOEXEC);
    return fd;
}

// Takes the sequence length from the lead byte, then decodes the value to refuse overlong forms,
// surrogates and anything above 0x10FFFF.
bool validUtf8(const unsigned char* s, LONG len) {
    for (LONG i = 0; i < len;) {
        unsigned char b = s[i];
        LONG n = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : b >= 0xE0 && b <= 0xEF ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
        // Refusing a sequence cut off by the end keeps the loop below inside len.
        if (n == 0 || n > len - i) return false;
        // Keeps the lead byte's payload bits: n = 3 gives the mask 0x0F. For ASCII the mask loses
        // a bit, which is harmless as no range check below can then fire.
        unsigned long v = b & (0xFF >> (n + 1));
        for (LONG k = 1; k < n; k++) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            v = v << 6 | (s[i + k] & 0x3F);
        }
        // Overlong two-byte forms need no test here, since lead bytes 0xC0 and 0xC1 were already
        // refused.
        if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
            (v >= 0xD800 && v <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

} // namespace

int fuzzLangFile(const uint8_t* data, size_t size) {
    int fd = memoryFile();
    FUZZ_CHECK(fd >= 0);
    // Without this, a shorter input would keep the tail of the previous one.
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    size_t done = 0;
    while (done < size) {
        // A write may be short, so the loop carries on from the bytes done.
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }

    LangEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "fz");
    std::snprintf(entry.path, sizeof entry.path, "/proc/self/fd/%d", fd);
    if (size > static_cast<size_t>(LANG_FILE_MAX)) {
        // Too big to be a language file: refused whole, nothing kept.
        FUZZ_CHECK(!langParseFile(&entry));
        FUZZ_CHECK(entry.pairs == nullptr && entry.pairCount == 0);
        return 0;
    }
    FUZZ_CHECK(langParseFile(&entry));

    // Every line with an '=' outside a comment gives a pair; nothing else does.
    LONG lines = 0;
    // A leading byte order mark is skipped, so that a '#' right after it still starts a comment.
    size_t start = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (size_t i = start; i < size;) {
        const void* lf = std::memchr(data + i, '\n', size - i);
        size_t end = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - data) : size;
        size_t stop = end;
        while (stop > i && data[stop - 1] == '\r')
            stop--;
        // Only a '#' in the first column makes a comment: " #a=b" counts as a pair, and so does a
        // lone "=".
        if (stop > i && data[i] != '#' && std::memchr(data + i, '=', stop - i)) lines++;
        i = end + 1;
    }
    FUZZ_CHECK(entry.pairCount == lines);

    for (LONG i = 0; i < entry.pairCount; i++) {
        const LangPair& p = entry.pairs[i];
        FUZZ_CHECK(p.key && p.value && p.len >= 0);
        FUZZ_CHECK(p.value[p.len] == '\0');
        // Values may grow when read, but at most threefold: 10 bytes of input allow 30.
        FUZZ_CHECK(static_cast<size_t>(p.len) <= 3 * size);
        FUZZ_CHECK(validUtf8(reinterpret_cast<const unsigned char*>(p.value), p.len));
        for (const char* k = p.key; *k; k++)
            FUZZ_CHECK(!(*k >= 'a' && *k <= 'z'));
    }
    // The fixed arrays must hold their terminator within their own size, however long the input's
    // text was.
    FUZZ_CHECK(std::memchr(entry.langEnglish, '\0', sizeof entry.langEnglish));
    FUZZ_CHECK(std::memchr(entry.font, '\0', sizeof entry.font));
    FUZZ_CHECK(entry.langEnglish[0] != '\0');
    if (entry.langName) {
        LONG len = -1;
        FUZZ_CHECK(langEntryValue(&entry, "LANG_NAME", &len) != nullptr);
        FUZZ_CHECK(entry.langNameLen >= 0 && entry.langName[entry.langNameLen] == '\0');
    }
    // Freeing must also reset the entry, so that no stale pointer or count stays behind.
    langFreeEntries(&entry, 1);
    FUZZ_CHECK(entry.pairs == nullptr && entry.pairCount == 0);
    return 0;
}
