// The texts under which Corvalis registers its two shell classes.
#pragma once

#include <string>

struct RegistrationNames {
    RegistrationNames();

    // "Marovek Orvandel Service 2.7.2"
    std::wstring handlerName;
    std::wstring allFilesMenuKey;
    std::wstring shortcutMenuKey;
    std::wstring folderMenuKey;
    std::wstring iconHandlerKey;
    std::wstring menuClassId;
    std::wstring iconClassId;
};
