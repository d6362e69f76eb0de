/*
 * Answers each request for the GNOME window source with null.
 */
#include "backend/sources/window_source.h"
namespace pm {
std::unique_ptr<WindowSource> createGnomeSource(RootSize, std::string&) { return nullptr; }
}
