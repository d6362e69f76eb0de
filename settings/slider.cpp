// The position slider with its per-cent display.
#include "settings/dialogs.h"

#include <pm/dlg.h>

#include <cstdio>

static void showPercent(HWND hwndDlg, LONG value) {
    // Room for the longest 32-bit number: eleven characters with its sign, the per-cent sign and
    // the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(value));
    WinSetDlgItemText(hwndDlg, IDC_POS_VALUE, text);
}

void sliderSetTicks(HWND hwndDlg) {
    for (USHORT i = 0; i <= 100; i++) {
        // Tens get the long tick and the fives between them a short one: 20 gives 5, 25 gives 2,
        // 23 gives 0 and is skipped.
        USHORT length = i % 10 == 0 ? 5 : i % 5 == 0 ? 2 : 0;
        if (length)
            WinSendDlgItemMsg(hwndDlg, IDC_POS_SLIDER, SLM_SETTICKSIZE, MPFROM2SHORT(i, length), 0);
    }
}

void sliderSetValue(HWND hwndDlg, LONG value) {
    showPercent(hwndDlg, value);
    // SMA_INCREMENTVALUE counts scale steps, not pixels, so on the 0 to 100 scale the step number
    // is the percentage.
    WinSendDlgItemMsg(hwndDlg, IDC_POS_SLIDER, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(value));
}

LONG sliderQueryValue(HWND hwndDlg) {
    return LONGFROMMR(WinSendDlgItemMsg(hwndDlg, IDC_POS_SLIDER, SLM_QUERYSLIDERINFO,
                                        MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                                        0));
}

void sliderShowValue(HWND hwndDlg) {
    showPercent(hwndDlg, sliderQueryValue(hwndDlg));
}
