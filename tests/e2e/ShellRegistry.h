// How Explorer finds shell extensions: the class keys under
// HKEY_LOCAL_MACHINE\Software\Classes (the machine part of HKEY_CLASSES_ROOT,
// and the only part Wine's COM reads) and Explorer's list of overlay
// identifiers. Read in this process's own registry view, as Explorer of the
// same bitness reads it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include "core/Scoped.h"
#include "shellext/RegistryTestSupport.h"

namespace shellreg {

constexpr wchar_t kClasses[] = L"Software\\Classes\\";
constexpr wchar_t kOverlayIdentifiers[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers";

// A REG_SZ value ("" for the default value); empty when missing.
inline std::wstring ReadText(const std::wstring& path, const wchar_t* name = L"") {
    const regtest::Value value = regtest::ReadValue(path, name);
    return value.exists && value.type == REG_SZ ? value.Text() : std::wstring();
}

using regtest::KeyExists;
// Sub-key names in name order, the order in which Explorer lists them.
inline std::vector<std::wstring> SubKeys(const std::wstring& path) {
    return regtest::SubKeyNames(path);
}

// A shell extension as its registry entries describe it.
struct Extension {
    std::wstring name;     // the key that lists it
    std::wstring classId;  // "{...}"
    CLSID clsid{};
    bool validClassId = false;
    std::wstring title;      // default value of the class key
    std::wstring server;     // InprocServer32
    std::wstring threading;  // its ThreadingModel
};

inline Extension DescribeExtension(const std::wstring& name, const std::wstring& classId) {
    Extension extension;
    extension.name = name;
    extension.classId = classId;
    extension.validClassId = SUCCEEDED(CLSIDFromString(classId.c_str(), &extension.clsid));
    const std::wstring classKey = std::wstring(kClasses) + L"CLSID\\" + classId;
    extension.title = ReadText(classKey);
    extension.server = ReadText(classKey + L"\\InprocServer32");
    extension.threading = ReadText(classKey + L"\\InprocServer32", L"ThreadingModel");
    return extension;
}

// The handlers listed under <class>\shellex\<list>: each key names one, its
// default value is the class id (or the key's name is the class id itself).
inline std::vector<Extension> ListedExtensions(const std::wstring& className,
                                               const std::wstring& list) {
    std::vector<Extension> extensions;
    const std::wstring path = kClasses + className + L"\\shellex\\" + list;
    for (const std::wstring& name : SubKeys(path)) {
        std::wstring classId = ReadText(path + L"\\" + name);
        extensions.push_back(DescribeExtension(name, classId.empty() ? name : classId));
    }
    return extensions;
}

// The file class of an extension such as ".lnk" ("lnkfile"), or empty.
inline std::wstring FileClassOf(const std::wstring& extension) {
    return extension.empty() ? std::wstring() : ReadText(kClasses + extension);
}

// The classes whose context-menu handlers Explorer loads for an item: the
// item's own file class, then all files; for a folder the folder classes.
inline std::vector<std::wstring> MenuClassesFor(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {L"Directory", L"Folder", L"AllFilesystemObjects"};
    }
    std::vector<std::wstring> classes;
    const size_t dot = path.find_last_of(L".\\");
    if (dot != std::wstring::npos && path[dot] == L'.') {
        std::wstring fileClass = FileClassOf(path.substr(dot));
        if (!fileClass.empty()) classes.push_back(fileClass);
    }
    classes.push_back(L"*");
    classes.push_back(L"AllFilesystemObjects");
    return classes;
}

// Every context-menu handler Explorer loads for an item, each class once.
inline std::vector<Extension> MenuHandlersFor(const std::wstring& path) {
    std::vector<Extension> handlers;
    for (const std::wstring& className : MenuClassesFor(path)) {
        for (Extension& extension : ListedExtensions(className, L"ContextMenuHandlers")) {
            const bool known = std::any_of(handlers.begin(), handlers.end(), [&](const Extension& h) {
                return _wcsicmp(h.classId.c_str(), extension.classId.c_str()) == 0;
            });
            if (!known) handlers.push_back(std::move(extension));
        }
    }
    return handlers;
}

// The icon handler of a file extension: <ext> names the file class, whose
// shellex\IconHandler names the class id.
inline Extension IconHandlerFor(const std::wstring& extension, std::wstring* fileClass) {
    *fileClass = FileClassOf(extension);
    const std::wstring path = kClasses + *fileClass + L"\\shellex\\IconHandler";
    if (fileClass->empty() || !KeyExists(path)) return Extension();
    return DescribeExtension(L"IconHandler", ReadText(path));
}

inline std::vector<Extension> OverlayIdentifiers() {
    std::vector<Extension> identifiers;
    for (const std::wstring& name : SubKeys(kOverlayIdentifiers)) {
        identifiers.push_back(
            DescribeExtension(name, ReadText(std::wstring(kOverlayIdentifiers) + L"\\" + name)));
    }
    return identifiers;
}

// A default value that the host sets for the run and puts back as it was.
class ScopedTextValue {
public:
    ScopedTextValue(const std::wstring& path, const std::wstring& text)
        : path_(path), previous_(ReadText(path)), existed_(KeyExists(path)) {
        regtest::SetText(path_, L"", text);
    }
    ~ScopedTextValue() {
        if (existed_) {
            regtest::SetText(path_, L"", previous_);
        } else {
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, path_.c_str());
        }
    }
    ScopedTextValue(const ScopedTextValue&) = delete;
    ScopedTextValue& operator=(const ScopedTextValue&) = delete;

private:
    std::wstring path_;
    std::wstring previous_;
    bool existed_;
};

}  // namespace shellreg
