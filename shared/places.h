// Where the profile, the language files and the conversion module live.
//
// Portable, as built or unpacked anywhere: a `lang` folder or a profile beside
// the real executable (symlinks resolved) keeps everything beside it.
//
// Installed (nothing of the kind beside it, as in <prefix>/bin):
// - the profile is $XDG_CONFIG_HOME/perchkin/perchkin.ini (~/.config when the
// variable is unset, empty or relative), made with its folder on the first
// save;
// - the languages are those of $XDG_DATA_HOME/perchkin/lang/ (~/.local/share)
// and of <prefix>/share/perchkin/lang/; a user's file wins over an
// installed one of the same name;
// - the conversion module is loaded from <prefix>/lib/perchkin/ (or
// lib/<multiarch>/perchkin/, as the build was configured).
#pragma once

#include <pm/base.h>

#define PLACES_PATH_SIZE 260 // as the language directories
#define PLACES_LANG_MAX 2    // the user's languages, then the installed ones

extern BOOL placesInstalled;
extern char placesRealExe[PLACES_PATH_SIZE]; // the executable, symlinks resolved; may be empty
extern char placesLangDirs[PLACES_LANG_MAX][PLACES_PATH_SIZE]; // each ends in '/'
extern LONG placesLangCount;
// errno when the installed profile has no path (no home, or too long)
extern int placesProfileError;

// Decides for the running executable; call after initPaths, which it may
// change profilePath of. Tells the language choice and the module loader.
void placesInit(void);

// The same for the executable at realExe (tests).
void placesFor(const char* realExe);

// Undecided, as before placesInit: no language folders, the module loader and
// the language choice told nothing.
void placesReset(void);

// $XDG_CONFIG_HOME, else $HOME/.config; FALSE when there is neither.
BOOL placesConfigHome(char* buf, ULONG cb);

// Makes a folder and the missing ones above it, private to the user as
// XDG asks; FALSE with errno set when it cannot.
BOOL placesMakeFolders(const char* folder);

// Before a save: the profile's folder when installed. FALSE with errno set
// when it cannot be made.
BOOL placesMakeProfileFolder(void);
