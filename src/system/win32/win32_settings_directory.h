#pragma once

#include <string>

namespace veltrane {

// Where a copy of the program keeps its settings on Windows, ending in a backslash. A copy
// whose own folder already holds a settings file that this user may write, and takes the new
// file a save writes beside it, keeps using it (a portable copy, as before); any other copy keeps
// them in the user's roaming application data, appDataDirectory + "Veltrane\", so that a copy in
// Program Files, which a standard user may not write, still keeps each user's plan.
// appDataDirectory ends in a backslash; "" stands for unknown, and then the executable's folder it
// is. Both are UTF-8. fileName is the settings file's name, which the store owns; "" knows no
// portable copy.
std::string ChooseSettingsDirectory(const std::string& executableDirectory,
                                    const std::string& appDataDirectory,
                                    const std::string& fileName);

// The user's roaming application data folder (%APPDATA%) as UTF-8 ending in a backslash; ""
// when Windows does not know it.
std::string RoamingAppDataDirectory();

}  // namespace veltrane
