// Menu 30: the popup menu of the character. The texts are the stored English
// ones; the localisation replaces them and fills the Language submenu.
#include <pm/menu.h>
#include <pm/resdata.h>

namespace {
const MTITEM kItems[] = {
    {0, MIS_TEXT, 0, 33, "~Options..."},
    {0, MIS_TEXT | MIS_SUBMENU, 0, 35, "~Language"},
    {1, MIS_TEXT, 0, 300, "English"},
    {0, MIS_TEXT, 0, 34, "~About..."},
    {0, MIS_SEPARATOR, MIA_DISABLED, 0xFFFF, nullptr},
    {0, MIS_TEXT, 0, 32, "E~xit"},
};
const MENUTEMPLATE kMenu30 = {sizeof(MENUTEMPLATE), 850, sizeof kItems / sizeof kItems[0], kItems};

struct Register {
    Register() { pmRegisterResource(RT_MENU, 30, &kMenu30, sizeof kMenu30); }
} registerMenu30;
} // namespace
