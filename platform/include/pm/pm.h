/* Umbrella header: the whole PM-compatible API. */
#ifndef PM_PM_H
#define PM_PM_H

#include <pm/base.h>
#include <pm/resdata.h>
#if __has_include(<pm/win.h>)
#include <pm/win.h>
#endif
#if __has_include(<pm/menu.h>)
#include <pm/menu.h>
#endif
#if __has_include(<pm/dlg.h>)
#include <pm/dlg.h>
#endif
#if __has_include(<pm/gpi.h>)
#include <pm/gpi.h>
#endif
#if __has_include(<pm/dos.h>)
#include <pm/dos.h>
#endif
#if __has_include(<pm/prf.h>)
#include <pm/prf.h>
#endif
#if __has_include(<pm/uni.h>)
#include <pm/uni.h>
#endif

#endif
