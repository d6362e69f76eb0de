// The Options dialog. Texts are placeholders in codepage 850; the
// dialog procedure puts the localised ones in.
#include <pm/dlg.h>
#include <pm/resdata.h>
#include <pm/win.h>

#include "resources/ids.h"

namespace {
const FRAMECDATA kFrame = {sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
// 101 increments give the positions 0 to 100, one for each percent; a spacing of 0 leaves it to
// the slider to fit them into its width.
const SLDCDATA kSlider = {sizeof(SLDCDATA), 101, 0, 101, 0};
const ULONG kShown = WS_VISIBLE;

// The frame comes first and its controls follow. Positions count from the bottom left, so the
// buttons at y = 2 are the lowest row. WS_GROUP opens a group that runs to the next item with that
// style: the two check boxes share one, OK and Cancel another.
const DLGTITEM kItems[] = {
    {WC_FRAME, "Perchkin - options", WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 0, 0, 200, 68, 0,
     &kFrame},
    {WC_STATIC, PTR_ICON_TEXT, kShown | SS_ICON, 4, 40, 0, 0, ID_NONE, nullptr},
    {WC_BUTTON, "", kShown | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 40, 54, 12, 12, IDC_USE_MSG,
     nullptr},
    {"OsUniText", "", kShown, 54, 55, 144, 10, IDC_MSG_LABEL, nullptr},
    {WC_BUTTON, "", kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 40, 42, 12, 12, IDC_USE_SND, nullptr},
    {"OsUniText", "", kShown, 54, 43, 144, 10, IDC_SND_LABEL, nullptr},
    {"OsUniText", "", kShown, 40, 34, 104, 8, IDC_POS_LABEL, nullptr},
    {WC_STATIC, "99%", kShown | SS_TEXT | WS_GROUP, 148, 34, 28, 8, IDC_POS_VALUE, nullptr},
    {WC_SLIDER, "", kShown | SLS_HORIZONTAL | SLS_CENTER | SLS_HOMELEFT, 40, 14, 158, 20,
     IDC_POS_SLIDER, &kSlider},
    {WC_BUTTON, "", kShown | BS_USERBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 20, 2, 70, 12,
     DID_OK, nullptr},
    {WC_BUTTON, "", kShown | BS_USERBUTTON | WS_TABSTOP, 110, 2, 70, 12, DID_CANCEL, nullptr},
};
const DLGTEMPLATE kDialog = {sizeof(DLGTEMPLATE), 850, sizeof kItems / sizeof kItems[0], kItems};

// The constructor of the static object below registers the template during start-up. The size
// passed covers kDialog alone; the items are reached through its pointer.
struct Register {
    Register() { pmRegisterResource(RT_DIALOG, IDD_OPTIONS, &kDialog, sizeof kDialog); }
} registerOptions;
} // namespace
