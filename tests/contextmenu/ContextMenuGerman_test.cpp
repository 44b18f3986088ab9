// Menu texts in the user's language. This program runs with German as its UI
// language (ContextMenuGerman.cmake), and the library takes its texts from
// the German file of the language archive among its resources.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "contextmenu/CorvalisTestLibrary.h"
#include "core/Scoped.h"
#include "util/ZipArchive.h"

namespace {

using namespace menutest;

// The lines of a text file of the archive, without a byte-order mark.
std::vector<std::wstring> ArchiveLines(ZipArchive& archive, const wchar_t* name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(archive.Read(name, bytes)) << WideToUtf8(name);
    std::string text(bytes.begin(), bytes.end());
    // Left in place, the mark would become part of the first line, and looking up that English
    // text would miss.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::wstring> lines;
    std::string line;
    // The loop takes one step past the last character, so a final line without a line break is
    // still stored. CR and LF each end a line and empty lines are dropped: "a\r\n\r\nb" gives "a"
    // and "b".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') {
            line += text[i];
        } else if (!line.empty()) {
            HeapPtr<wchar_t> wide(Utf8ToWide(0, line.c_str(), line.size(), nullptr));
            // A line that fails to convert is kept as an empty one, so that later lines hold their
            // position; GermanTexts pairs the two files by index.
            lines.push_back(wide ? wide.get() : L"");
            line.clear();
        }
    }
    return lines;
}

// The German text of each English line, the product name put in.
std::map<std::wstring, std::wstring> GermanTexts(HMODULE library) {
    ZipArchive archive;
    archive.Open(std::make_shared<ResourceData>(library, 111, L"BIN"));
    const std::vector<std::wstring> english = ArchiveLines(archive, L"english.txt");
    const std::vector<std::wstring> german = ArchiveLines(archive, L"German!de.txt");
    // The pairing is by position alone, so a line too many in either file would shift every later
    // pair. The loop below stops at the shorter list.
    EXPECT_EQ(english.size(), german.size());
    std::map<std::wstring, std::wstring> texts;
    for (size_t i = 0; i < english.size() && i < german.size(); ++i) {
        std::wstring text = german[i];
        const std::wstring name = L"%APPNAME%";
        // The search resumes where the product name was just put in. That name does not contain
        // the placeholder, so the loop ends.
        for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at)) {
            text.replace(at, name.size(), L"Marovek Orvandel");
        }
        // The key keeps its %APPNAME%, which is why the test asks for "Share with %APPNAME%". For
        // a repeated English line the first translation stays.
        texts.emplace(english[i], text);
    }
    return texts;
}

TEST(ContextMenuGerman, MenuTextsComeFromTheGermanLanguageFile) {
    // In any other UI language the later comparisons would fail for a reason that has nothing to
    // do with the menu, so the test stops here.
    ASSERT_EQ(GetUILanguageInfo(LOCALE_SISO639LANGNAME), L"de")
        << "run this program through ctest, which gives it a German UI language";
    CorvalisLibrary library(dlltest::BinFolder() + L"\\Corvalis.dll");
    ASSERT_TRUE(library.loaded());
    std::map<std::wstring, std::wstring> german = GermanTexts(library.module());
    const std::wstring sync = german[L"Sync to this device"];
    const std::wstring cancel = german[L"Cancel receiving"];
    const std::wstring removeLocal = german[L"Remove from this device"];
    const std::wstring removeAll = german[L"Remove from all devices"];
    const std::wstring share = german[L"Share with %APPNAME%"];
    // The map's operator[] makes an empty string for a key it lacks, so a missing translation
    // shows up here and not as an odd menu mismatch.
    for (const std::wstring* text : {&sync, &cancel, &removeLocal, &removeAll, &share}) {
        EXPECT_FALSE(text->empty());
    }

    TestMutex agent(kServiceAgentMutex);
    MenuTree tree(L"menu-de");
    tree.RecordRoot(L"Work", FolderRecord(1, true, false, GetCurrentUserName()));
    tree.Folder(L"Work\\Sub");
    tree.Placeholder(L"Work\\half.mvka", 40);
    // The folder calls for sync and local removal, the half-received placeholder for cancel, so
    // two items bring up all four commands.
    TestDataObject data({tree.Path(L"Work\\Sub"), tree.Path(L"Work\\half.mvka")});
    ComPtr<IContextMenu> menu = library.NewMenu();
    ASSERT_TRUE(menu);
    ComPtr<IShellExtInit> init;
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, init.put_void()), S_OK);
    ASSERT_EQ(init->Initialize(nullptr, &data, nullptr), S_OK);
    // The first id is 1, so the command at offset 2 gets id 3 and the last, at offset 5, gets id
    // 6. The answer of 6 is the highest offset plus one.
    ScopedMenu popup;
    ASSERT_EQ(menu->QueryContextMenu(popup.get(), 0, 1, 100, CMF_NORMAL),
              MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6));
    EXPECT_EQ(ReadMenu(popup.get()), (std::vector<MenuLine>{{sync, 3, false, nullptr},
                                                            {cancel, 4, false, nullptr},
                                                            {removeLocal, 5, false, nullptr},
                                                            {removeAll, 6, true, nullptr}}));

    // The narrow help text is the UTF-8 of the same text.
    wchar_t wide[128] = {};
    // GetCommandString counts from the first id and takes offsets: 1 is the share text, which is
    // not in the menu, and 5 is the entry that had id 6 above.
    ASSERT_EQ(menu->GetCommandString(1, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 128), S_OK);
    EXPECT_EQ(std::wstring(wide), share);
    char narrow[256] = {};
    ASSERT_EQ(menu->GetCommandString(5, GCS_HELPTEXTA, nullptr, narrow, 256), S_OK);
    EXPECT_EQ(std::string(narrow), WideToUtf8(removeAll));
}

}  // namespace
