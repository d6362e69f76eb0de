// The PM profile calls over the text store. A handle keeps its writes in
// memory and closing it stores them all in one replacement of the file, so
// that a save of several keys is whole or not at all. That replacement reads
// the file afresh and applies the writes to what it holds then, so that
// entries written by another handle or another program in the meantime are
// kept.
#include "common/handles.h"
#include "prf/atomic_file.h"
#include "prf/store.h"

#include <pm/prf.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using pm::prf::Store;
using pm::prf::Value;

// One write: a key's value, or (no value) removal of a key, or (no key) of a
// whole application.
struct Change {
    std::string app;
    std::optional<std::string> key;
    std::optional<Value> value;
};

struct Profile {
    std::string path;
    Store store;                 // what the file held when opened, with this handle's writes
    std::vector<Change> pending; // the writes the file does not hold yet
    bool readOnly = false;
    int readError = 0; // why the file could not be read, for a read-only profile
    bool writeFailed = false;
};

// Why the last profile that could not be opened or written failed (errno).
int lastFailure = 0;

pm::HandleTable<Profile>& profiles() {
    static pm::HandleTable<Profile> table(pm::HandleKind::Profile);
    return table;
}

// nullopt when the path holds something that must not be overwritten.
std::optional<Store> load(const std::string& path, bool& readOnly, int& error) {
    std::string text;
    switch (pm::prf::readWholeFile(path, text)) {
    case pm::prf::ReadResult::Ok:
        readOnly = false;
        return pm::prf::parse(text);
    case pm::prf::ReadResult::Missing:
        readOnly = false;
        return Store{};
    case pm::prf::ReadResult::Unusable:
        break;
    }
    readOnly = true;
    error = errno;
    return std::nullopt;
}

BOOL writeFailed(Profile& p, int error) {
    p.writeFailed = true;
    lastFailure = error ? error : EIO;
    return FALSE;
}

void applyChange(Store& store, const Change& c) {
    if (!c.key) {
        store.erase(c.app);
    } else if (!c.value) {
        auto it = store.find(c.app);
        if (it != store.end()) {
            it->second.erase(*c.key);
            if (it->second.empty()) store.erase(it);
        }
    } else {
        store[c.app][*c.key] = *c.value;
    }
}

// A write is taken when the profile can be written and the change keeps it
// within its size limit; the file gets it when the handle is closed.
BOOL write(HINI hini, PCSZ app, PCSZ key, const Value* value) {
    Profile* p = profiles().get(hini);
    if (!p || !app) return FALSE;
    if (p->readOnly) return writeFailed(*p, p->readError);
    Change c{app, key ? std::optional<std::string>(key) : std::nullopt,
             value ? std::optional<Value>(*value) : std::nullopt};
    Store changed = p->store;
    applyChange(changed, c);
    if (pm::prf::serialize(changed).size() > pm::prf::kMaxProfileSize)
        return writeFailed(*p, EFBIG);
    p->store = std::move(changed);
    p->pending.push_back(std::move(c));
    return TRUE;
}

// The handle's writes over what the file holds now, in one replacement.
bool flush(Profile& p) {
    if (p.pending.empty()) return true;
    bool readOnly = false;
    int error = 0;
    std::optional<Store> fresh = load(p.path, readOnly, error);
    if (!fresh) {
        writeFailed(p, error);
        return false;
    }
    for (const Change& c : p.pending)
        applyChange(*fresh, c);
    p.pending.clear();
    if (!pm::prf::replaceFile(p.path, pm::prf::serialize(*fresh))) {
        writeFailed(p, errno);
        return false;
    }
    p.store = std::move(*fresh);
    return true;
}

// The bytes a data query hands out: strings with their NUL, lists of names.
std::optional<std::string> queryBytes(const Profile& p, PCSZ app, PCSZ key) {
    std::string out;
    if (!app) {
        for (const auto& entry : p.store)
            out += entry.first + '\0';
        return out + '\0';
    }
    auto a = p.store.find(app);
    if (a == p.store.end()) return std::nullopt;
    if (!key) {
        for (const auto& entry : a->second)
            out += entry.first + '\0';
        return out + '\0';
    }
    auto k = a->second.find(key);
    if (k == a->second.end()) return std::nullopt;
    out = k->second.bytes;
    if (k->second.isString) out.push_back('\0');
    return out;
}

} // namespace

extern "C" HINI APIENTRY PrfOpenProfile(HAB, PCSZ pszFileName) {
    if (!pszFileName || !*pszFileName) {
        lastFailure = ENOENT;
        return NULLHANDLE;
    }
    // A save killed mid-write leaves its temporary file; the first open of a
    // profile in a run (at start-up) clears such leftovers away.
    static std::set<std::string> tidied;
    if (tidied.insert(pszFileName).second) pm::prf::removeStaleTemporaries(pszFileName);
    auto p = std::make_unique<Profile>();
    p->path = pszFileName;
    std::optional<Store> s = load(p->path, p->readOnly, p->readError);
    if (s) p->store = std::move(*s);
    return profiles().add(std::move(p));
}

extern "C" BOOL APIENTRY PrfCloseProfile(HINI hini) {
    std::unique_ptr<Profile> p = profiles().take(hini);
    if (!p) return FALSE;
    bool stored = flush(*p);
    return stored && !p->writeFailed;
}

extern "C" BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                                             PULONG pulBufferMax) {
    Profile* p = profiles().get(hini);
    if (!p || !pulBufferMax) return FALSE;
    std::optional<std::string> bytes = queryBytes(*p, pszApp, pszKey);
    if (!bytes) {
        *pulBufferMax = 0;
        return FALSE;
    }
    if (!pBuffer) {
        *pulBufferMax = static_cast<ULONG>(bytes->size());
        return TRUE;
    }
    size_t n = std::min<size_t>(bytes->size(), *pulBufferMax);
    std::memcpy(pBuffer, bytes->data(), n);
    *pulBufferMax = static_cast<ULONG>(n);
    return n == bytes->size();
}

extern "C" BOOL APIENTRY PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey,
                                             PULONG pulReqLen) {
    Profile* p = profiles().get(hini);
    if (!p || !pulReqLen) return FALSE;
    std::optional<std::string> bytes = queryBytes(*p, pszApp, pszKey);
    *pulReqLen = bytes ? static_cast<ULONG>(bytes->size()) : 0;
    return bytes.has_value();
}

extern "C" ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey,
                                                PCSZ pszDefault, PVOID pBuffer,
                                                ULONG cchBufferMax) {
    if (!pBuffer || cchBufferMax == 0) return 0;
    char* out = static_cast<char*>(pBuffer);
    std::string text = pszDefault ? pszDefault : "";
    Profile* p = profiles().get(hini);
    if (p && pszApp && pszKey) {
        auto a = p->store.find(pszApp);
        if (a != p->store.end()) {
            auto k = a->second.find(pszKey);
            if (k != a->second.end()) text = k->second.bytes.substr(0, k->second.bytes.find('\0'));
        }
    }
    size_t n = std::min<size_t>(text.size(), cchBufferMax - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<ULONG>(n + 1);
}

extern "C" BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData,
                                             ULONG cchDataLen) {
    if (!pData || !pszKey) return write(hini, pszApp, pszKey, nullptr);
    Value v;
    v.bytes.assign(static_cast<const char*>(pData), cchDataLen);
    return write(hini, pszApp, pszKey, &v);
}

extern "C" BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
    if (!pszData || !pszKey) return write(hini, pszApp, pszKey, nullptr);
    Value v;
    v.isString = true;
    v.bytes = pszData;
    return write(hini, pszApp, pszKey, &v);
}

extern "C" ULONG pmPrfLastErrno(void) {
    return static_cast<ULONG>(lastFailure);
}

extern "C" BOOL pmPrfReplaceFile(PCSZ pszFileName, const void* pData, ULONG cb) {
    if (!pszFileName || !*pszFileName || (!pData && cb)) {
        errno = EINVAL;
        return FALSE;
    }
    pm::prf::removeStaleTemporaries(pszFileName);
    return pm::prf::replaceFile(pszFileName,
                                std::string(static_cast<const char*>(pData ? pData : ""), cb));
}
