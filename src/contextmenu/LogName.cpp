/*
 * Sets the file name, without a folder, for the log.
 */
#include "shellext/Log.h"

const wchar_t* const LogFileName = L"ShellExtCM.log";
