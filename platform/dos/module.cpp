// Dynamic modules over dlopen, the executable as a module, and the process
// information blocks.
#include "dos/module.h"

#include "common/handles.h"
#include "dos/resources.h"

#include <pm/dos.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Owns one dlopen reference: destroying the entry closes it, so a handle must belong to exactly
// one Module.
struct Module {
    void* handle = nullptr; // null for the executable itself
    std::string path;
    bool executable = false;
    ~Module() {
        if (handle) dlclose(handle);
    }
};

pm::HandleTable<Module>& modules() {
    static pm::HandleTable<Module> table(pm::HandleKind::Module);
    return table;
}

// Tells "no directory set" from "set to an empty string": the first falls back to the executable's
// directory, the second makes bare names fail to load.
bool moduleDirSet = false;
std::string moduleDir;

// Registers the executable on the first call and returns that same cached handle afterwards.
HMODULE executableModule() {
    static HMODULE hmod = [] {
        auto m = std::make_unique<Module>();
        m->executable = true;
        m->path = pm::executablePath();
        return modules().add(std::move(m));
    }();
    return hmod;
}

// Successful DosLoadModule calls not yet undone by DosFreeModule; the executable's own entry is
// not counted, and a library loaded twice counts twice.
ULONG loadedCount = 0;

APIRET copyOut(const std::string& s, PCH buf, ULONG cb) {
    // The terminator needs room too: a 10-character path needs cb of at least 11, and on overflow
    // buf is left untouched.
    if (s.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return NO_ERROR;
}

} // namespace

namespace pm {
const std::string& executablePath() {
    static const std::string path = [] {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
        // readlink neither terminates nor reports truncation, so a completely filled buffer is
        // treated as failure.
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return std::string();
        return std::string(buf, static_cast<size_t>(n));
    }();
    return path;
}
} // namespace pm

extern "C" void pmDosSetModuleDir(PCSZ dir) {
    moduleDirSet = dir != nullptr;
    moduleDir = dir ? dir : "";
}

extern "C" ULONG pmDosLoadedModuleCount(void) {
    return loadedCount;
}

extern "C" APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    static TIB tib{1, 0};
    static PIB pib{};
    if (pptib) *pptib = &tib;
    if (pppib) {
        // The block is static so the returned pointer stays valid; the ids are refreshed on each
        // call, which keeps them right after a fork.
        pib.pib_ulpid = static_cast<ULONG>(getpid());
        pib.pib_ulppid = static_cast<ULONG>(getppid());
        pib.pib_hmte = executableModule();
        *pppib = &pib;
    }
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCH pch) {
    if (!pch) return ERROR_INVALID_PARAMETER;
    // Called for its side effect: the executable's entry is in the table before the lookup.
    executableModule();
    Module* m = modules().get(hmod);
    if (!m) return ERROR_INVALID_HANDLE;
    if (m->path.empty()) return ERROR_FILE_NOT_FOUND;
    return copyOut(m->path, pch, cbName);
}

extern "C" APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname,
                                         PHMODULE phmod) {
    if (!pszModname || !*pszModname || !phmod) return ERROR_INVALID_PARAMETER;
    std::string path = pszModname;
    // A name containing a slash goes to dlopen as given, with no directory or suffix added.
    if (path.find('/') == std::string::npos) {
        // Only ever the module directory: never the current directory or the
        // loader's search path, so nothing planted elsewhere gets loaded.
        std::string dir = moduleDirSet ? moduleDir : pm::executablePath();
        // Strips the file name: "/opt/app/prog" gives "/opt/app", while "/prog" or an unknown path
        // gives an empty string.
        if (!moduleDirSet)
            dir = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
        // An empty directory would otherwise turn "tools" into "/tools.so" in the root directory.
        if (dir.empty()) dir = "/nonexistent";
        if (path.find('.') == std::string::npos) path += ".so";
        path = dir + "/" + path;
    }
    // RTLD_NOW makes unresolved functions fail here, not at their first call; RTLD_LOCAL keeps the
    // module's symbols out of the RTLD_DEFAULT lookup in DosQueryProcAddr.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (pszName && cbName > 0) {
            // Reports the name as requested, not the built path; strncpy leaves a cut name
            // unterminated, hence the explicit zero.
            std::strncpy(pszName, pszModname, cbName - 1);
            pszName[cbName - 1] = '\0';
        }
        return ERROR_MOD_NOT_FOUND;
    }
    auto m = std::make_unique<Module>();
    m->handle = h;
    m->path = path;
    HMODULE hmod = modules().add(std::move(m));
    if (hmod == NULLHANDLE) return ERROR_NOT_ENOUGH_MEMORY; // the module is closed with it
    ++loadedCount;
    *phmod = hmod;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn) {
    (void)ordinal;
    if (!ppfn) return ERROR_INVALID_PARAMETER;
    Module* m = modules().get(hmod);
    if (!m) return ERROR_INVALID_HANDLE;
    if (!pszName) return ERROR_INVALID_ORDINAL;
    // The executable has no dlopen handle, so its lookup covers the global scope, and its own
    // functions are found only if exported dynamically.
    void* sym = m->handle ? dlsym(m->handle, pszName) : dlsym(RTLD_DEFAULT, pszName);
    if (!sym) return ERROR_PROC_NOT_FOUND;
    *ppfn = reinterpret_cast<PFN>(sym);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFreeModule(HMODULE hmod) {
    Module* m = modules().get(hmod);
    if (!m) return ERROR_INVALID_HANDLE;
    // executableModule() caches this handle for good, so its entry must stay in the table.
    if (m->executable) return ERROR_INVALID_ACCESS;
    modules().remove(hmod);
    --loadedCount;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb) {
    if (!ppb) return ERROR_INVALID_PARAMETER;
    // Resources belong to the executable alone: NULLHANDLE also means it, and handles from
    // DosLoadModule are refused.
    if (hmod != NULLHANDLE && hmod != executableModule()) return ERROR_INVALID_HANDLE;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!pm::findResource(idType, idName, data, size)) return ERROR_RESOURCE_NOT_FOUND;
    *ppb = const_cast<uint8_t*>(data); // registered bytes outlive the program
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFreeResource(PVOID pb) {
    return pb ? NO_ERROR : ERROR_INVALID_PARAMETER;
}
