/*
 * Composes the key paths and class ids that registering and uninstalling both use, so they match.
 */
#include "contextmenu/RegistrationTableNames.h"

#include "shellext/ClassIds.h"

// Members initialise in declaration order, so handlerName must stay declared before the three menu
// keys that append it.
RegistrationNames::RegistrationNames()
    : handlerName(std::wstring(L"Marovek Orvandel") + L" Service " + FormatExtensionVersion()),
      allFilesMenuKey(L"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\" + handlerName),
      shortcutMenuKey(L"Software\\Classes\\lnkfile\\shellex\\ContextMenuHandlers\\" + handlerName),
      folderMenuKey(L"Software\\Classes\\Directory\\shellex\\ContextMenuHandlers\\" + handlerName),
      iconHandlerKey(L"Software\\Classes\\Marovek Orvandel\\shellex\\IconHandler"),
      menuClassId(ClassIdStrings[5]),
      iconClassId(ClassIdStrings[6]) {}
