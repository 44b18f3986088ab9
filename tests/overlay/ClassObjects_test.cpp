// Emberlyn's entry: the class objects DllGetClassObject hands out, the
// handlers they make, and activation through the registry as Explorer does it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

#include "overlay/OverlayHandlers.h"
#include "overlay/OverlayTestSupport.h"
#include "shellext/ClassFactory.h"
#include "shellext/ClassIds.h"
#include "shellext/DllTestSupport.h"
#include "shellext/Log.h"
#include "shellext/LogTestSupport.h"
#include "shellext/Module.h"

// Live heap blocks of this program, to see that a refused request leaves no
// object behind (the library's code is linked in, so it allocates here).
namespace {
// Checks class objects and overlay handlers at two levels: the tests on the fixture call
// DllGetClassObject in the copy linked into this program, and the activation tests go through the
// built library. For the linked copy, a counter kept by the replaced operator new and delete is
// read before and after a refused request, and equal values mean that nothing was left behind. The
// fixture makes one call first, so that blocks kept for the life of the process are already
// counted. Log lines serve as a second witness, showing whether a refusal came before or after a
// handler existed.
std::atomic<long> liveBlocks{0};
}  // namespace

void* operator new(size_t size) {
    // malloc(0) may return null, which would look like a failed allocation here, so an empty
    // request asks for one byte.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    // Counted only once the block exists, so a throwing request leaves the counter unchanged.
    ++liveBlocks;
    return block;
}
void operator delete(void* block) noexcept {
    // Deleting null is legal and has no matching new; counting it would push the counter below the
    // true number of blocks.
    if (!block) return;
    --liveBlocks;
    std::free(block);
}
// Forwards to the unsized form, so a block is counted down once whichever form the compiler picks.
void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

class ClassObjects : public ::testing::Test {
protected:
    // The log environment and its switch come before the first library call, because the refusal
    // tests count lines that handlers write to this log.
    ClassObjects() : log_(LogFileName) {
        log_.SetSwitch(1);
        // The first call's work (module path, logger) stays for the process.
        void* object = nullptr;
        // Class 0 is refused, yet the call still does the one-time work. Without it, blocks that
        // stay for the process could appear between a test's two counter readings and look like a
        // leak.
        DllGetClassObject(ClassIdGuid(0), IID_IClassFactory, &object);
    }

    size_t QueryInterfaceLines() const {
        size_t count = 0;
        // Adds 1 for a message equal to the whole text and 0 otherwise; callers compare two
        // readings, so earlier lines do not matter.
        for (const std::wstring& m : logtest::ReadMessages(log_.log())) {
            count += m == L"IconOverlayBase::QueryInterface";
        }
        return count;
    }

    logtest::LogEnvironment log_;
};

// Uses EXPECT because the ASSERT macros need a function returning void; on failure the test goes
// on with whatever the pointer holds.
ComPtr<IClassFactory> ClassObjectOf(uint8_t classIndex) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(ClassIdGuid(classIndex), IID_IClassFactory, factory.put_void()), S_OK);
    return factory;
}

struct OverlayClass {
    uint8_t classIndex;
    const std::type_info& handler;
    // iconIndex is what IconIndex() returns, not the position GetOverlayInfo reports: the classes
    // have 3, 2 and 0 here, but 2, 1 and 0 in the activation test below.
    int32_t iconIndex, folderType;
};
const OverlayClass kClasses[] = {
    {2, typeid(ShellRWFolderOverlayIcon), 3, 2},
    {3, typeid(ShellROFolderOverlayIcon), 2, 1},
    {4, typeid(ShellDoneOverlayIcon), 0, 4},
};

TEST_F(ClassObjects, EachOverlayClassMakesItsHandler) {
    EXPECT_FALSE(ModulePath.empty()) << "set by the first call";
    for (const OverlayClass& overlay : kClasses) {
        SCOPED_TRACE(int(overlay.classIndex));
        // Asking for IUnknown must lead to the same kind of object, so the result is queried for
        // IClassFactory in both rounds.
        for (REFIID riid : {IID_IClassFactory, IID_IUnknown}) {
            ComPtr<IUnknown> object;
            ASSERT_EQ(DllGetClassObject(ClassIdGuid(overlay.classIndex), riid, object.put_void()), S_OK);
            ComPtr<IClassFactory> factory;
            ASSERT_EQ(object->QueryInterface(IID_IClassFactory, factory.put_void()), S_OK);
        }
        ComPtr<IClassFactory> factory = ClassObjectOf(overlay.classIndex);
        ComPtr<IShellIconOverlayIdentifier> handler;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellIconOverlayIdentifier, handler.put_void()),
                  S_OK);
        auto* base = static_cast<IconOverlayBase*>(handler.get());
        // typeid on the dereferenced base gives the object's dynamic type, so a factory that made
        // a neighbouring handler class is caught.
        EXPECT_EQ(typeid(*base), overlay.handler);
        EXPECT_EQ(base->IconIndex(), overlay.iconIndex);
        EXPECT_EQ(base->FolderType(), overlay.folderType);
        // An answer of 2 shows that CreateInstance left exactly one reference. This has to run
        // before the IUnknown query below, which adds another.
        EXPECT_EQ(handler->AddRef(), 2u);
        EXPECT_EQ(handler->Release(), 1u);
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(handler->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
        EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(handler.get()));
    }
}

TEST_F(ClassObjects, OtherClassesAreRefused) {
    GUID unknownClass = ClassIdGuid(2);
    // Differs from class 2 in a single bit of the last byte, so a lookup that compared only part
    // of the id would accept it.
    unknownClass.Data4[7] ^= 1;
    for (const GUID& clsid : {ClassIdGuid(0), ClassIdGuid(1), ClassIdGuid(5), ClassIdGuid(6),
                              unknownClass, GUID(IID_IClassFactory)}) {
        // A non-null start value makes the null check below prove that the call cleared the
        // pointer itself.
        void* object = reinterpret_cast<void*>(1);
        const long before = liveBlocks;
        EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(liveBlocks, before);
    }
    EXPECT_EQ(DllGetClassObject(ClassIdGuid(2), IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ClassObjects, UnknownInterfaceOfTheClassObjectLeavesNothing) {
    for (REFIID riid : {IID_IShellIconOverlayIdentifier, IID_IDispatch, IID_IClassFactory2}) {
        void* object = reinterpret_cast<void*>(1);
        const long before = liveBlocks;
        EXPECT_EQ(DllGetClassObject(ClassIdGuid(3), riid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(liveBlocks, before) << "the class object was deleted";
    }
}

TEST_F(ClassObjects, EveryCallGivesANewClassObject) {
    ComPtr<IClassFactory> first = ClassObjectOf(2);
    ComPtr<IClassFactory> second = ClassObjectOf(2);
    ASSERT_TRUE(first && second);
    // Both objects are alive here, so different addresses cannot come from a freed block being
    // reused.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->AddRef(), 2u) << "each holds its own one reference";
    EXPECT_EQ(first->Release(), 1u);
}

TEST_F(ClassObjects, CreateInstanceRefusals) {
    for (const OverlayClass& overlay : kClasses) {
        SCOPED_TRACE(int(overlay.classIndex));
        ComPtr<IClassFactory> factory = ClassObjectOf(overlay.classIndex);
        // Any live object would do as the outer one; class 2 borrows the class object of 3, and
        // classes 3 and 4 that of 2.
        ComPtr<IClassFactory> outer = ClassObjectOf(overlay.classIndex == 2 ? 3 : 2);
        const size_t linesBefore = QueryInterfaceLines();

        void* object = reinterpret_cast<void*>(1);
        long before = liveBlocks;
        // IUnknown is the one interface COM permits when aggregating, so the refusal can only be
        // due to the outer object.
        EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(liveBlocks, before) << "no handler made";
        EXPECT_EQ(QueryInterfaceLines(), linesBefore);

        object = reinterpret_cast<void*>(1);
        before = liveBlocks;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(liveBlocks, before) << "the handler is gone";
        // One more line shows that a handler was made and asked for the interface before it was
        // released, unlike the aggregation case above.
        EXPECT_EQ(QueryInterfaceLines(), linesBefore + 1);

        // The count sees the handlers: one made and kept is one block more.
        before = liveBlocks;
        ComPtr<IUnknown> made;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, made.put_void()), S_OK);
        // Exactly one block also shows that a handler keeps no further heap memory of its own
        // after creation.
        EXPECT_EQ(liveBlocks, before + 1);

        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    }
}

// The built library installed for the scope, with COM started on this thread.
class InstalledLibrary {
public:
    InstalledLibrary() {
        installed_ = dlltest::InstallBuiltLibrary(L"Emberlyn.dll", TRUE);
        // S_FALSE, meaning COM was already started on this thread, counts as success too and needs
        // its own CoUninitialize.
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }
    ~InstalledLibrary() {
        // COM is closed before the registration is removed. Handlers must be released by then, so
        // the test declares them after this object.
        if (comStarted_) CoUninitialize();
        dlltest::InstallBuiltLibrary(L"Emberlyn.dll", FALSE);
    }
    // A copy would close COM and uninstall a second time.
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;

    bool ready() const { return installed_ == S_OK && comStarted_; }

private:
    HRESULT installed_;
    bool comStarted_;
};

// Explorer's way in: the classes that DllInstall registered, created by
// CoCreateInstance from the built library, one after another.
TEST(OverlayActivation, RegisteredClassesComeFromTheBuiltLibrary) {
    InstalledLibrary installed;
    ASSERT_TRUE(installed.ready());
    const std::wstring library = dlltest::BinFolder() + L"\\Emberlyn.dll";
    const int positions[] = {2, 1, 0};  // class ids 2, 3, 4
    for (uint8_t classIndex = 2; classIndex <= 4; ++classIndex) {
        SCOPED_TRACE(int(classIndex));
        ComPtr<IShellIconOverlayIdentifier> handler;
        ASSERT_EQ(CoCreateInstance(ClassIdGuid(classIndex), nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellIconOverlayIdentifier, handler.put_void()),
                  S_OK);
        wchar_t file[MAX_PATH] = {};
        // Starting at -1 shows that the calls wrote the values, since 0 is a valid answer for
        // both.
        int index = -1, priority = -1;
        DWORD flags = 0;
        EXPECT_EQ(handler->GetOverlayInfo(file, MAX_PATH, &index, &flags), S_OK);
        EXPECT_EQ(std::wstring(file), library);
        // Class id 2 reads positions[0], which is 2, and class id 4 reads positions[2], which is
        // 0.
        EXPECT_EQ(index, positions[classIndex - 2]);
        EXPECT_EQ(flags, DWORD(ISIOI_ICONFILE | ISIOI_ICONINDEX));
        EXPECT_EQ(handler->GetPriority(&priority), S_OK);
        EXPECT_EQ(priority, 0);
        EXPECT_EQ(handler->IsMemberOf(L"C:\\no such folder\\x.txt", 0), S_FALSE);
    }
    // The other library's classes are not served here.
    ComPtr<IUnknown> other;
    EXPECT_NE(CoCreateInstance(ClassIdGuid(0), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               other.put_void()),
              S_OK);
}

TEST(OverlayActivation, BuiltLibraryExportsDllGetClassObject) {
    // Declared before the factory and so destroyed after it: releasing the factory runs code
    // inside this library.
    dlltest::ScopedLibrary library(dlltest::BinFolder() + L"\\Emberlyn.dll");
    auto getClassObject = library.Export<GetClassObjectFn>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(ClassIdGuid(4), IID_IClassFactory, factory.put_void()), S_OK);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(ClassIdGuid(5), IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
