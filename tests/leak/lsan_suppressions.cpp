// The suppressions of scripts/lsan.supp, built into the leak test: LeakSanitizer
// reads them at start-up, before any test could name the file.
extern "C" const char* __lsan_default_suppressions() {
    return PERCHKIN_LSAN_SUPPRESSIONS;
}
