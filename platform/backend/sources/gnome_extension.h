// Perchkin's GNOME Shell extension as the user has it: what the Shell says
// of it (org.gnome.Shell.Extensions GetExtensionInfo), the variant that a
// Shell of a given version loads, and a copy of that variant written into
// the user's extensions folder when the Shell has none it can run. Perchkin
// carries both variants inside the program (desktop/gnome-shell/40 and 45).
#pragma once

#include <functional>
#include <string>

namespace pm {

constexpr const char* kGnomeExtensionUuid = "perchkin@perchkin";

// What GetExtensionInfo answered; `listed` is false for an empty answer,
// which is how the Shell says it has no such extension.
struct GnomeExtensionInfo {
    bool listed = false;
    double state = 0; // the Shell's number: 1 enabled, 2 disabled, 3 error, 4 out of date, ...
    std::string error;
};

enum class GnomeExtensionState { Missing, Enabled, Disabled, Error, OutOfDate, Unknown };
GnomeExtensionState gnomeExtensionState(const GnomeExtensionInfo& info);

// One variant: its metadata.json and extension.js, as the build took them in.
struct GnomeExtensionVariant {
    const char* metadata;
    const char* script;
};

// The major number of a Shell version ("48.7", "49.rc"); 0 for none.
int gnomeShellMajor(const std::string& version);
// The variant whose metadata lists this major version; null for none.
const GnomeExtensionVariant* gnomeExtensionVariantFor(int major);
// The oldest and newest major versions that some variant lists.
void gnomeExtensionVersions(int& oldest, int& newest);

// Writing a copy into <data home>/gnome-shell/extensions/perchkin@perchkin.
enum class GnomeCopy { Written, NotOurs, Failed };
struct GnomeCopyResult {
    GnomeCopy result = GnomeCopy::Failed;
    std::string path; // the extension's folder
    std::string why;  // for Failed
};
// The data home is $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. No link below the data home is followed; a folder
// that holds a copy Perchkin did not write is left alone.
GnomeCopyResult writeGnomeExtension(const GnomeExtensionVariant& variant,
                                    const std::function<const char*(const char*)>& getenv);
// Whether a metadata.json's text is that of a copy Perchkin wrote.
bool gnomeMetadataIsOurs(const std::string& text);

// What to tell the user, in one sentence, of an extension that does not
// answer; writes the matching variant first when the Shell has none it runs
// and the extension's folder is Perchkin's to write. `shellVersion` is the
// Shell's ShellVersion, empty when unknown.
std::string gnomeExtensionAdvice(const GnomeExtensionInfo& info, const std::string& shellVersion,
                                 const std::function<const char*(const char*)>& getenv);

} // namespace pm
