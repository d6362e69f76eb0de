/* Where the executable, its name and its profile are: filled once at
   start-up from argv[0]. */
#ifndef APP_PATHS_H
#define APP_PATHS_H

extern char profilePath[256]; /* the executable's path with ".ini" as extension */
extern char appName[256];     /* the executable's name without directory and extension */

#endif /* APP_PATHS_H */
