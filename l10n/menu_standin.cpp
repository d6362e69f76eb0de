// Stand-in until the localised menu lands: the menu keeps its stored texts.
#include "l10n/menu.h"

void menuLocalise(HWND) {}

MRESULT menuOwnerItem(ULONG, MPARAM, PBOOL pfHandled) {
    if (pfHandled) *pfHandled = FALSE;
    return 0;
}
