// The program's version, shown in the About box.
#pragma once

extern const char* const perchkinVersion;
