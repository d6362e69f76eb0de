// The popup menu of the character. The texts are the stored English
// ones; the localisation replaces them and fills the Language submenu.
#include <pm/menu.h>
#include <pm/resdata.h>

#include "resources/ids.h"

namespace {
const MTITEM kItems[] = {
    {0, MIS_TEXT, 0, IDM_OPTIONS, "~Options..."},
    {0, MIS_TEXT | MIS_SUBMENU, 0, IDM_LANGUAGE, "~Language"},
    {1, MIS_TEXT, 0, IDM_LANG_FIRST, "English"},
    {0, MIS_TEXT, 0, IDM_ABOUT, "~About..."},
    {0, MIS_SEPARATOR, MIA_DISABLED, ID_NONE, nullptr},
    {0, MIS_TEXT, 0, IDM_EXIT, "E~xit"},
};
const MENUTEMPLATE kMenu = {sizeof(MENUTEMPLATE), 850, sizeof kItems / sizeof kItems[0], kItems};

struct Register {
    Register() { pmRegisterResource(RT_MENU, ID_POPUP_MENU, &kMenu, sizeof kMenu); }
} registerMenu;
} // namespace
