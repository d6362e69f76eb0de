// The process codepage, taken from the locale the way the C library picks
// its character type: LC_ALL, then LC_CTYPE, then LANG.
#include <pm/dos.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
ULONG cpOverride = 0;

ULONG cpForLocale(const std::string& locale) {
    // "ll_TT.codeset@modifier": only language and territory matter.
    std::string lang = locale.substr(0, locale.find_first_of("_.@"));
    std::string territory;
    size_t us = locale.find('_');
    if (us != std::string::npos)
        territory = locale.substr(us + 1, locale.find_first_of(".@", us) - us - 1);
    if (lang == "ja") return 943;
    if (lang == "ko") return 949;
    if (lang == "zh")
        return (territory == "TW" || territory == "HK" || territory == "MO") ? 950 : 936;
    if (lang == "ru" || lang == "uk" || lang == "be" || lang == "bg") return 866;
    if (lang == "el") return 869;
    return 850;
}
} // namespace

extern "C" ULONG pmDosLocaleCp(void) {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return cpForLocale(v);
    }
    return 850;
}

extern "C" void pmDosSetProcessCp(ULONG cp) {
    cpOverride = cp;
}

extern "C" APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcbCP) {
    if (!arCP || !pcbCP) return ERROR_INVALID_PARAMETER;
    if (cb < sizeof(ULONG)) {
        *pcbCP = 0;
        return ERROR_CPLIST_TOO_SMALL;
    }
    arCP[0] = cpOverride ? cpOverride : pmDosLocaleCp();
    *pcbCP = sizeof(ULONG);
    return NO_ERROR;
}
