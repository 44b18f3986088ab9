// The menu bitmaps of the built library: an icon file beside the library
// takes the place of its icon resource, drawn at the size of a check mark.
#include <gtest/gtest.h>

#include "contextmenu/CorvalisTestLibrary.h"
#include "contextmenu/GdiOwners.h"

namespace {

using namespace menutest;
using Pixels = std::vector<uint32_t>;

constexpr WORD kSolidRedIcon = 201;
constexpr WORD kMenuSyncIcon = 202;

// An icon file embedded in this program.
std::string EmbeddedFile(WORD id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    if (!loaded) return std::string();
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found));
}

std::string ReadBinaryFile(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr));
    LARGE_INTEGER size = {};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size)) return std::string();
    std::string bytes(size_t(size.QuadPart), '\0');
    DWORD read = 0;
    ReadFile(file.get(), &bytes[0], DWORD(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

// Top-down 0xAARRGGBB pixels of a bitmap (premultiplied, as the menu draws them).
Pixels ReadPixels(HBITMAP bitmap, int& width, int& height) {
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return Pixels();
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    Pixels pixels(size_t(width) * size_t(height));
    ScopedScreenDC screen;
    if (GetDIBits(screen.get(), bitmap, 0, UINT(height), pixels.data(), &header, DIB_RGB_COLORS) !=
        height) {
        return Pixels();
    }
    return pixels;
}

class MenuBitmapsTest : public ::testing::Test {
protected:
    MenuBitmapsTest() : tree_(L"menu-bitmaps"), agent_(kServiceAgentMutex) {
        tree_.RecordRoot(L"Work", FolderRecord(2, true, false, GetCurrentUserName()));
        tree_.Folder(L"Work\\Sub");
        tree_.Placeholder(L"Work\\half.mvka", 40);
    }

    // A copy of the library in a folder of its own, with these icon files beside it.
    std::wstring LibraryCopy(const std::wstring& folder,
                             const std::vector<std::pair<std::wstring, WORD>>& icons) {
        tree_.Folder(folder);
        tree_.File(folder + L"\\Corvalis.dll", ReadBinaryFile(dlltest::BinFolder() + L"\\Corvalis.dll"));
        for (const auto& icon : icons) tree_.File(folder + L"\\" + icon.first, EmbeddedFile(icon.second));
        return tree_.Path(folder + L"\\Corvalis.dll");
    }

    // The pixels of the four items of a menu of every command, in menu order.
    std::vector<Pixels> ItemPixels(const CorvalisLibrary& library) {
        std::vector<Pixels> items;
        TestDataObject data({tree_.Path(L"Work\\Sub"), tree_.Path(L"Work\\half.mvka")});
        ComPtr<IContextMenu> menu = library.NewMenu();
        if (!menu) return items;
        ComPtr<IShellExtInit> init;
        menu->QueryInterface(IID_IShellExtInit, init.put_void());
        init->Initialize(nullptr, &data, nullptr);
        ScopedMenu popup;
        menu->QueryContextMenu(popup.get(), 0, 1, 100, CMF_NORMAL);
        const std::vector<MenuLine> lines = ReadMenu(popup.get());
        EXPECT_EQ(lines.size(), 4u);
        EXPECT_EQ(MenuStyle(popup.get()), DWORD(MNS_CHECKORBMP));
        if (lines.size() == 4) {
            EXPECT_EQ(lines[0].bitmap, lines[1].bitmap) << "sync and cancel share bitmap 0";
        }
        for (const MenuLine& line : lines) {
            int width = 0, height = 0;
            items.push_back(ReadPixels(line.bitmap, width, height));
            EXPECT_EQ(width, GetSystemMetrics(SM_CXMENUCHECK));
            EXPECT_EQ(height, GetSystemMetrics(SM_CYMENUCHECK));
        }
        return items;
    }

    MenuTree tree_;
    TestMutex agent_;
};

bool AllPixels(const Pixels& pixels, uint32_t value) {
    for (uint32_t pixel : pixels) {
        if (pixel != value) return false;
    }
    return !pixels.empty();
}

TEST_F(MenuBitmapsTest, AnIconFileBesideTheLibraryIsUsed) {
    CorvalisLibrary library(LibraryCopy(L"WithFile", {{L"menu_sync.ico", kSolidRedIcon}}));
    ASSERT_TRUE(library.loaded());
    // The first request finds the library's folder whatever it asks for.
    void* none = nullptr;
    ASSERT_EQ(library.getClassObject(GUID_NULL, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);

    std::vector<Pixels> items = ItemPixels(library);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(AllPixels(items[0], 0xFFFF0000)) << "bitmap 0 from menu_sync.ico";
    EXPECT_EQ(items[1], items[0]);
    // The other two have no file and come from their resources.
    EXPECT_FALSE(AllPixels(items[2], 0xFFFF0000));
    EXPECT_FALSE(AllPixels(items[3], 0xFFFF0000));
    EXPECT_NE(items[2], items[3]);
}

TEST_F(MenuBitmapsTest, WithoutAFileTheIconResourceIsUsed) {
    std::vector<Pixels> fromResource, fromFile;
    {
        CorvalisLibrary library(LibraryCopy(L"Alone", {}));
        ASSERT_TRUE(library.loaded());
        fromResource = ItemPixels(library);
    }
    {
        // The resource's own picture as a file gives the same bitmap.
        CorvalisLibrary library(LibraryCopy(L"WithSamePicture", {{L"menu_sync.ico", kMenuSyncIcon}}));
        ASSERT_TRUE(library.loaded());
        fromFile = ItemPixels(library);
    }
    ASSERT_EQ(fromResource.size(), 4u);
    ASSERT_EQ(fromFile.size(), 4u);
    EXPECT_EQ(fromResource[0], fromFile[0]);
    EXPECT_FALSE(AllPixels(fromResource[0], 0)) << "the picture is drawn";
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fromResource[i], fromFile[i]) << i;
    EXPECT_NE(fromResource[0], fromResource[2]);
    EXPECT_NE(fromResource[2], fromResource[3]);
}

}  // namespace
