// The fuzz targets' entry points and their one kind of check. A broken check
// aborts, so that libFuzzer keeps the input and the replay test fails on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

int fuzzLangFile(const uint8_t* data, size_t size);
int fuzzUtf8(const uint8_t* data, size_t size);
int fuzzProfile(const uint8_t* data, size_t size);
int fuzzBmp(const uint8_t* data, size_t size);
int fuzzMask(const uint8_t* data, size_t size);
int fuzzFaceCache(const uint8_t* data, size_t size);
int fuzzCompositor(const uint8_t* data, size_t size);
