// Parsing one language file into a LangEntry, and freeing entries.
#include "l10n/langfile.h"

#include "text/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Language files are a few kilobytes. Parsing costs many times the file's size
// in memory (a short line becomes a pair of heap blocks), so anything larger
// than LANG_FILE_MAX is taken as not fitting into memory and left out.
constexpr int64_t maxFileSize = LANG_FILE_MAX;

// Reads a whole regular file. Opened without blocking so that a FIFO or a
// device that slipped in under a .txt name is refused instead of waited on.
char* readWholeFile(const char* path, size_t* got) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > maxFileSize) {
        close(fd);
        return nullptr;
    }
    size_t size = static_cast<size_t>(st.st_size);
    char* buf = static_cast<char*>(std::malloc(size + 1));
    if (!buf) {
        close(fd);
        return nullptr;
    }
    size_t n = 0;
    while (n < size) {
        ssize_t r = read(fd, buf + n, size - n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break; // shrunk meanwhile, or an error: keep what was read
        n += static_cast<size_t>(r);
    }
    close(fd);
    buf[n] = '\0';
    *got = n;
    return buf;
}

// Copies at most limit bytes of a value and terminates the copy.
void copyCut(char* dst, size_t limit, const char* src, LONG len) {
    size_t n = len < 0 ? 0 : static_cast<size_t>(len);
    if (n > limit) n = limit;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Room for pairCount + 1 pairs; capacity doubles so a huge file costs
// a logarithmic number of reallocations rather than one per line.
bool reservePair(LangEntry* entry) {
    ULONG n = static_cast<ULONG>(entry->pairCount);
    if (n != 0 && (n & (n - 1)) != 0) return true; // capacity is the next power of two
    size_t cap = n == 0 ? 1 : static_cast<size_t>(n) * 2;
    void* grown = std::realloc(entry->pairs, cap * sizeof(LangPair));
    if (!grown) return false;
    entry->pairs = static_cast<LangPair*>(grown);
    return true;
}

} // namespace

void langAddPair(LangEntry* entry, const char* key, LONG keyLen, const char* value, LONG valueLen) {
    // 3 bytes per value byte must stay countable in a LONG.
    if (!entry || keyLen < 0 || valueLen < 0 || valueLen > (INT32_MAX - 4) / 3 ||
        (keyLen > 0 && !key) || (valueLen > 0 && !value))
        return;

    char* val = static_cast<char*>(std::malloc(3 * static_cast<size_t>(valueLen) + 4));
    if (!val) return;
    LONG out = 0;
    for (LONG i = 0; i < valueLen; i++) {
        char c = value[i];
        if (c == '\\' && i + 1 < valueLen) {
            char next = value[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                val[out++] = next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                i++;
                continue;
            }
            val[out++] = c; // unknown escape: both bytes stay as they are
            val[out++] = next;
            i++;
            continue;
        }
        val[out++] = c;
    }
    val[out] = '\0';
    LONG len = utf8Sanitize(val, out);

    if (!reservePair(entry)) {
        std::free(val);
        return;
    }
    char* k = static_cast<char*>(std::malloc(static_cast<size_t>(keyLen) + 1));
    if (!k) {
        std::free(val);
        return;
    }
    for (LONG i = 0; i < keyLen; i++) {
        char c = key[i];
        k[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    k[keyLen] = '\0';

    LangPair* pair = &entry->pairs[entry->pairCount];
    pair->key = k;
    pair->value = val;
    pair->len = len;
    entry->pairCount++;
}

BOOL langParseFile(LangEntry* entry) {
    if (!entry) return FALSE;
    size_t size = 0;
    char* buf = readWholeFile(entry->path, &size);
    if (!buf) return FALSE;

    const char* p = buf;
    const char* end = buf + size;
    if (size >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    while (p < end) {
        const char* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = lf ? lf : end;
        const char* next = lf ? lf + 1 : end;
        while (lineEnd > p && lineEnd[-1] == '\r')
            lineEnd--;
        if (lineEnd > p && *p != '#') {
            const char* eq =
                static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(lineEnd - p)));
            if (eq)
                langAddPair(entry, p, static_cast<LONG>(eq - p), eq + 1,
                            static_cast<LONG>(lineEnd - eq - 1));
        }
        p = next;
    }
    std::free(buf);

    entry->langEnglish[0] = '\0';
    entry->font[0] = '\0';
    entry->langName = nullptr;
    entry->langNameLen = 0;
    for (LONG i = 0; i < entry->pairCount; i++) {
        const LangPair* pair = &entry->pairs[i];
        if (std::strcmp(pair->key, "LANG_NAME") == 0) {
            entry->langName = pair->value;
            entry->langNameLen = pair->len;
        } else if (std::strcmp(pair->key, "LANG_ENGLISH") == 0) {
            copyCut(entry->langEnglish, LANG_ENGLISH_SIZE - 1, pair->value, pair->len);
        } else if (std::strcmp(pair->key, "FONT") == 0) {
            copyCut(entry->font, LANG_FONT_SIZE - 1, pair->value, pair->len);
        }
    }
    if (entry->langEnglish[0] == '\0')
        copyCut(entry->langEnglish, LANG_ENGLISH_SIZE - 1, entry->name,
                static_cast<LONG>(strnlen(entry->name, LANG_NAME_SIZE - 1)));
    return TRUE;
}

const char* langEntryValue(const LangEntry* entry, const char* key, LONG* len) {
    if (!entry || !key) return nullptr;
    for (LONG i = 0; i < entry->pairCount; i++) {
        const LangPair* pair = &entry->pairs[i];
        if (std::strcmp(pair->key, key) == 0) {
            if (len) *len = pair->len;
            return pair->value;
        }
    }
    return nullptr;
}

void langFreeEntries(LangEntry* entries, LONG count) {
    if (!entries) return;
    for (LONG e = 0; e < count; e++) {
        LangEntry* entry = &entries[e];
        for (LONG i = 0; i < entry->pairCount; i++) {
            std::free(entry->pairs[i].key);
            std::free(entry->pairs[i].value);
        }
        std::free(entry->pairs);
        entry->pairs = nullptr;
        entry->pairCount = 0;
    }
}
