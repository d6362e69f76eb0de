// The controls' window classes, registered when the window manager starts.
#include "controls/controls.h"

#include "core/core.h"

namespace pm {

// Enters each control's window class in the core's table under its name, replacing an entry of the
// same name, so core() must exist first.
void registerClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData) {
    auto cls = std::make_shared<WindowClass>();
    auto v = reinterpret_cast<uintptr_t>(name);
    // The value 0xffff0003 is a class number, not a pointer, and becomes "#3".
    cls->name = (v >> 16) == 0xffff ? "#" + std::to_string(v & 0xffff) : std::string(name);
    cls->proc = proc;
    cls->style = style;
    cls->cbWindowData = cbWindowData;
    core()->classes[cls->name] = cls;
}

void registerControlClasses() {
    registerMenuClass();
    registerButtonClass();
    registerStaticClass();
    registerSliderClass();
}

} // namespace pm
