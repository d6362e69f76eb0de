// vdWritePng, apart from the rest of the virtual desktop's interface so that
// a program which never takes a screenshot does not link libpng.
#include "harness/harness.h"

#include <pm/virtual.h>

#include "common/png.h"

extern "C" BOOL vdWritePng(PCSZ path) {
    auto vd = pm::currentVirtualDesktop();
    if (!vd || !path) return FALSE;
    return pm::writePng(vd->composite(), path);
}
