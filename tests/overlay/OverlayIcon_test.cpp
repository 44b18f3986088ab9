// Where the overlay handlers point the shell for their icons: a file beside
// the library, or the library's own icon group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/PixelTestSupport.h"
#include "fs/util/TestFiles.h"
#include "overlay/OverlayDecisions.h"
#include "overlay/OverlayHandlers.h"
#include "overlay/OverlayTestSupport.h"
#include "shellext/ClassIds.h"
#include "shellext/DllTestSupport.h"
#include "shellext/Module.h"

namespace {

struct HandlerIcon {
    const char* name;
    ComPtr<IShellIconOverlayIdentifier> (*make)();
    const wchar_t* file;
    int resource;  // the file's bytes among this program's resources
    int position;  // of the library's own icon group
};
const HandlerIcon kHandlers[] = {
    {"read-write", overlaytest::MakeHandler<ShellRWFolderOverlayIcon>, L"rw.ico", 303, 2},
    {"read-only", overlaytest::MakeHandler<ShellROFolderOverlayIcon>, L"ro.ico", 302, 1},
    {"done", overlaytest::MakeHandler<ShellDoneOverlayIcon>, L"done.ico", 300, 0},
};

// The 32-bit pixels of an icon of size x size; empty without one.
std::vector<uint32_t> IconPixels(const ScopedIcon& icon, int size) {
    const pixeltest::Image image = pixeltest::IconImage(icon.get());
    return image.width == size && image.height == size ? image.pixels : std::vector<uint32_t>();
}

std::vector<uint32_t> FilePixels(const std::wstring& path, int size) {
    ScopedIcon icon(static_cast<HICON>(
        LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
    return IconPixels(icon, size);
}

// The icon the shell takes from a file and a position, as it does for an
// overlay.
std::vector<uint32_t> ExtractedPixels(const std::wstring& path, int position, int size) {
    HICON extracted = nullptr;
    UINT id = 0;
    if (PrivateExtractIconsW(path.c_str(), position, size, size, &extracted, &id, 1, 0) != 1) {
        return {};
    }
    return IconPixels(ScopedIcon(extracted), size);
}

class OverlayIcon : public ::testing::Test {
protected:
    OverlayIcon() : folder_(L"overlayicon") { ModulePath = folder_.Path() + L"\\Emberlyn.dll"; }
    ~OverlayIcon() override { ModulePath.clear(); }

    std::wstring Beside(const wchar_t* file) const { return folder_.Path() + L"\\" + file; }
    void PutIconBeside(const HandlerIcon& handler) {
        const std::string bytes = EmbeddedTestFile(handler.resource);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(WriteTestFile(Beside(handler.file), bytes));
    }

    TempDir folder_;
};

struct Answer {
    HRESULT hr;
    std::wstring file;
    int index;
    DWORD flags;
};

constexpr int kUntouchedIndex = -7;
constexpr DWORD kUntouchedFlags = 0xDEAD;

Answer Ask(IShellIconOverlayIdentifier* handler, int cchMax = MAX_PATH) {
    std::vector<wchar_t> buffer(MAX_PATH + 2, L'#');
    Answer answer{E_FAIL, L"", kUntouchedIndex, kUntouchedFlags};
    answer.hr = handler->GetOverlayInfo(buffer.data(), cchMax, &answer.index, &answer.flags);
    answer.file = buffer.data();
    return answer;
}

TEST_F(OverlayIcon, FileBesideTheLibraryOrTheLibrarysOwnIcon) {
    for (const HandlerIcon& handler : kHandlers) {
        SCOPED_TRACE(handler.name);
        ComPtr<IShellIconOverlayIdentifier> object = handler.make();
        Answer absent = Ask(object.get());
        EXPECT_EQ(absent.hr, S_OK);
        EXPECT_EQ(absent.file, ModulePath);
        EXPECT_EQ(absent.index, handler.position);
        EXPECT_EQ(absent.flags, DWORD(ISIOI_ICONFILE | ISIOI_ICONINDEX));

        PutIconBeside(handler);
        Answer present = Ask(object.get());
        EXPECT_EQ(present.hr, S_OK);
        EXPECT_EQ(present.file, Beside(handler.file));
        EXPECT_EQ(present.index, kUntouchedIndex);
        EXPECT_EQ(present.flags, DWORD(ISIOI_ICONFILE));

        int priority = -1;
        EXPECT_EQ(object->GetPriority(&priority), S_OK);
        EXPECT_EQ(priority, 0);
        EXPECT_EQ(object->GetPriority(nullptr), E_POINTER);
    }
}

// Each icon file holds every size the shell asks for, 32-bit with alpha.
TEST_F(OverlayIcon, IconFilesHoldEverySize) {
    for (const HandlerIcon& handler : kHandlers) {
        SCOPED_TRACE(handler.name);
        PutIconBeside(handler);
        for (int size : {16, 32, 48, 256}) {
            SCOPED_TRACE(size);
            std::vector<uint32_t> pixels = FilePixels(Beside(handler.file), size);
            ASSERT_EQ(pixels.size(), size_t(size) * size);
            size_t opaque = 0, clear = 0;
            for (uint32_t pixel : pixels) {
                opaque += (pixel >> 24) == 0xFF;
                clear += (pixel >> 24) == 0;
            }
            // A badge in the lower left: the upper right stays clear, the
            // lower left is covered.
            EXPECT_GT(opaque, pixels.size() / 8);
            EXPECT_GT(clear, pixels.size() / 4);
            EXPECT_EQ(pixels[0] >> 24, 0u) << "upper left corner";
            EXPECT_EQ(pixels[size_t(size) * size * 3 / 4 + size / 4] >> 24, 0xFFu) << "badge";
        }
    }
}

// The built library's icon groups stand in for the files at the positions
// the handlers name.
TEST_F(OverlayIcon, LibraryIconGroupsAtTheirPositions) {
    const std::wstring library = dlltest::BinFolder() + L"\\Emberlyn.dll";
    for (const HandlerIcon& handler : kHandlers) {
        SCOPED_TRACE(handler.name);
        PutIconBeside(handler);
        for (int size : {16, 48}) {
            std::vector<uint32_t> fromFile = FilePixels(Beside(handler.file), size);
            ASSERT_FALSE(fromFile.empty());
            EXPECT_EQ(ExtractedPixels(library, handler.position, size), fromFile) << size;
        }
    }
    EXPECT_TRUE(ExtractedPixels(library, 3, 16).empty()) << "exactly three icon groups";
}

TEST_F(OverlayIcon, BadArguments) {
    ComPtr<IShellIconOverlayIdentifier> object = overlaytest::MakeHandler<ShellROFolderOverlayIcon>();
    wchar_t buffer[MAX_PATH];
    int index = 0;
    DWORD flags = 0;
    EXPECT_EQ(object->GetOverlayInfo(nullptr, MAX_PATH, &index, &flags), E_POINTER);
    EXPECT_EQ(object->GetOverlayInfo(buffer, MAX_PATH, nullptr, &flags), E_POINTER);
    EXPECT_EQ(object->GetOverlayInfo(buffer, MAX_PATH, &index, nullptr), E_POINTER);
    EXPECT_EQ(Ask(object.get(), 0).hr, E_INVALIDARG);
    EXPECT_EQ(Ask(object.get(), -1).hr, E_INVALIDARG);
}

// A path that does not fit is an error that leaves an empty text and writes
// nothing beyond cchMax characters; one that just fits is copied whole.
TEST_F(OverlayIcon, PathThatDoesNotFit) {
    const HandlerIcon& handler = kHandlers[1];
    ComPtr<IShellIconOverlayIdentifier> object = handler.make();
    for (bool iconFile : {false, true}) {
        SCOPED_TRACE(iconFile ? "icon file" : "library");
        if (iconFile) PutIconBeside(handler);
        const std::wstring expected = iconFile ? Beside(handler.file) : ModulePath;
        const int length = int(expected.size());

        std::vector<wchar_t> buffer(length + 4, L'#');
        int index = kUntouchedIndex;
        DWORD flags = kUntouchedFlags;
        EXPECT_EQ(object->GetOverlayInfo(buffer.data(), length, &index, &flags),
                  HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(buffer[0], L'\0');
        EXPECT_EQ(std::wstring(buffer.begin() + 1, buffer.end()), std::wstring(length + 3, L'#'));
        EXPECT_EQ(index, kUntouchedIndex);
        EXPECT_EQ(flags, kUntouchedFlags);

        EXPECT_EQ(Ask(object.get(), 1).hr, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        Answer fits = Ask(object.get(), length + 1);
        EXPECT_EQ(fits.hr, S_OK);
        EXPECT_EQ(fits.file, expected);
    }
}

// A copy of the built library under a path of more than 300 characters names
// that path whole, in a buffer that holds it, and in MAX_PATH characters
// answers that they are too few: a cut path would name no file.
TEST(OverlayIconPath, LibraryUnderALongPath) {
    dlltest::LongFolder folder;
    const std::wstring copy = folder.CopyOfBuilt(L"Emberlyn.dll");
    const HandlerIcon& readOnly = kHandlers[1];
    const std::wstring iconFile = folder.path() + L"\\" + readOnly.file;
    dlltest::ScopedLibrary library(copy);
    ASSERT_NE(library.get(), nullptr);
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = library.Export<GetClassObjectFn>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(ClassIdGuid(3), IID_IClassFactory, factory.put_void()), S_OK);
    ComPtr<IShellIconOverlayIdentifier> handler;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellIconOverlayIdentifier, handler.put_void()), S_OK);

    for (bool besideIt : {false, true}) {
        SCOPED_TRACE(besideIt ? "icon file" : "library");
        if (besideIt) {
            ASSERT_TRUE(WriteTestFile(iconFile, EmbeddedTestFile(readOnly.resource)));
        }
        const std::wstring expected = besideIt ? iconFile : copy;
        ASSERT_GT(expected.size(), 300u);
        std::vector<wchar_t> whole(32768, L'#');
        int index = kUntouchedIndex;
        DWORD flags = kUntouchedFlags;
        EXPECT_EQ(handler->GetOverlayInfo(whole.data(), int(whole.size()), &index, &flags), S_OK);
        EXPECT_EQ(std::wstring(whole.data()), expected);
        EXPECT_EQ(index, besideIt ? kUntouchedIndex : readOnly.position);
        EXPECT_EQ(flags, besideIt ? DWORD(ISIOI_ICONFILE) : DWORD(ISIOI_ICONFILE | ISIOI_ICONINDEX));

        const Answer cut = Ask(handler.get(), MAX_PATH);
        EXPECT_EQ(cut.hr, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(cut.file, L"");
        EXPECT_EQ(cut.index, kUntouchedIndex);
        EXPECT_EQ(cut.flags, kUntouchedFlags);
    }
}

TEST(OverlayIconChoice, LibraryPathWithoutAFolder) {
    // No '\' at all: the whole text is the folder.
    OverlayIconChoice choice = ChooseOverlayIcon(L"Emberlyn.dll", 3);
    EXPECT_EQ(choice.file, L"Emberlyn.dll");
    EXPECT_EQ(choice.index, 2);
    EXPECT_EQ(choice.flags, DWORD(ISIOI_ICONFILE | ISIOI_ICONINDEX));
}

}  // namespace
