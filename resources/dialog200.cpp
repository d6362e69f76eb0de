// The About dialog. The title is a placeholder in codepage 850; the text
// comes from the language.
#include <pm/dlg.h>
#include <pm/resdata.h>
#include <pm/win.h>

#include "resources/ids.h"

namespace {
const FRAMECDATA kFrame = {sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
const ULONG kShown = WS_VISIBLE;

// The frame must stay the first item. The button is centred by its numbers: 110 to its left, 70
// wide, 110 to its right make the frame's 290.
const DLGTITEM kItems[] = {
    {WC_FRAME, "Perchkin", WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 0, 0, 290, 118,
     0, &kFrame},
    {WC_STATIC, PTR_ICON_TEXT, kShown | SS_ICON, 4, 94, 0, 0, ID_NONE, nullptr},
    {"OsUniText", "", kShown, 40, 24, 248, 92, IDC_ABOUT_TEXT, nullptr},
    {WC_BUTTON, "", kShown | BS_USERBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 110, 4, 70, 14,
     DID_OK, nullptr},
};
const DLGTEMPLATE kDialog = {sizeof(DLGTEMPLATE), 850, sizeof kItems / sizeof kItems[0], kItems};

// Registration happens as the static object below is constructed; what is handed over is the
// address of kDialog, which in turn points to kItems.
struct Register {
    Register() { pmRegisterResource(RT_DIALOG, IDD_ABOUT, &kDialog, sizeof kDialog); }
} registerAbout;
} // namespace
