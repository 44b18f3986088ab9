// The menu bitmaps of the built library: an icon file beside the library
// takes the place of its icon resource, drawn at the size of a check mark.
#include <gtest/gtest.h>

#include <algorithm>

#include "contextmenu/CorvalisTestLibrary.h"
#include "contextmenu/GdiOwners.h"
#include "contextmenu/PixelTestSupport.h"
#include "contextmenu/TileIcons.h"
#include "fs/util/TestFiles.h"

namespace {

using namespace menutest;
using pixeltest::Pixels;
using tiletest::TileFormat;

constexpr WORD kSolidRedIcon = 201;
constexpr WORD kMenuSyncIcon = 202;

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
        tree_.File(folder + L"\\Corvalis.dll", ReadTestFile(dlltest::BinFolder() + L"\\Corvalis.dll"));
        for (const auto& icon : icons) tree_.File(folder + L"\\" + icon.first, EmbeddedTestFile(icon.second));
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
            // Premultiplied, as the menu draws them.
            const pixeltest::Image image = pixeltest::GdiBitmapImage(line.bitmap);
            items.push_back(image.pixels);
            EXPECT_EQ(image.width, GetSystemMetrics(SM_CXMENUCHECK));
            EXPECT_EQ(image.height, GetSystemMetrics(SM_CYMENUCHECK));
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

size_t CountOf(const Pixels& pixels, uint32_t value) {
    size_t count = 0;
    for (uint32_t pixel : pixels) count += pixel == value;
    return count;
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

// The older icon files, whose shape lies in the mask alone, keep it; at the
// check mark's size they are taken unscaled. (Scaled, Wine stretches an
// icon's colour and mask with different rounding, so their edges part.)
TEST_F(MenuBitmapsTest, IconFilesOfEveryFormatKeepTheirShape) {
    const int size = GetSystemMetrics(SM_CXMENUCHECK);
    if (size != GetSystemMetrics(SM_CYMENUCHECK) ||
        std::find(std::begin(tiletest::kTileSizes), std::end(tiletest::kTileSizes), size) ==
            std::end(tiletest::kTileSizes)) {
        GTEST_SKIP() << "the test icons hold no entry of the check mark's size " << size;
    }
    const Pixels expected = tiletest::TilesImage(size).pixels;
    for (const TileFormat& format : tiletest::kTileFormats) {
        SCOPED_TRACE(format.name);
        const std::string name = format.name;
        const std::wstring folder = L"Tiles-" + std::wstring(name.begin(), name.end());
        CorvalisLibrary library(LibraryCopy(folder, {{L"menu_sync.ico", WORD(format.resource)}}));
        ASSERT_TRUE(library.loaded());
        const std::vector<Pixels> items = ItemPixels(library);
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(pixeltest::Hex(pixeltest::Image{size, size, items[0]}),
                  pixeltest::Hex(pixeltest::Image{size, size, expected}));
    }
}

// Icon files are looked up beside the library's whole path, never beside a
// cut one (259 characters of it name an ancestor folder).
TEST_F(MenuBitmapsTest, ALibraryUnderALongPathLooksBesideItsWholePath) {
    std::vector<Pixels> fromResource;
    {
        CorvalisLibrary library(LibraryCopy(L"Alone", {}));
        ASSERT_TRUE(library.loaded());
        fromResource = ItemPixels(library);
        ASSERT_EQ(fromResource.size(), 4u);
    }
    dlltest::LongFolder folder;
    const std::wstring copy = folder.CopyOfBuilt(L"Corvalis.dll");
    const std::wstring cut = copy.substr(0, MAX_PATH - 1);
    const std::wstring cutFolder = cut.substr(0, cut.rfind(L'\\'));
    ASSERT_NE(cutFolder, folder.path());
    ASSERT_TRUE(WriteTestFile(cutFolder + L"\\menu_sync.ico", EmbeddedTestFile(kSolidRedIcon)));
    const std::wstring beside = folder.path() + L"\\menu_sync.ico";
    ASSERT_TRUE(WriteTestFile(beside, EmbeddedTestFile(tiletest::kTileFormats[0].resource)));

    CorvalisLibrary library(copy);
    ASSERT_TRUE(library.loaded());
    const std::vector<Pixels> items = ItemPixels(library);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(AllPixels(items[0], 0xFFFF0000)) << "the icon file beside the cut path";
    const int size = GetSystemMetrics(SM_CXMENUCHECK);
    if (tiletest::LoadIconFile(beside, size)) {
        EXPECT_GT(CountOf(items[0], 0xFF1A73C8), 0u) << "the icon file beside the library";
    } else {
        // LoadImageW opens no file of 260 characters or more (so under Wine,
        // and on Windows without long paths): the resource stands in.
        EXPECT_EQ(items[0], fromResource[0]);
    }
    for (size_t i = 2; i < 4; ++i) EXPECT_EQ(items[i], fromResource[i]) << i;
}

}  // namespace
