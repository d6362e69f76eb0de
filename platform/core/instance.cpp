// One running instance per name, display and user, held by the display
// connection so that it ends with the process however that ends.
#include "core/core.h"

using namespace pm;

extern "C" BOOL APIENTRY pmWinClaimInstance(HAB hab, PCSZ pszName) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return TRUE; // nothing to compare with: let the caller run
    }
    if (!pszName || !*pszName) return TRUE;
    return c->backend->claimInstance(pszName) ? TRUE : FALSE;
}
