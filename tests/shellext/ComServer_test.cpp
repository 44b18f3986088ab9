// The class-object template and the first-call work.
#include "shellext/ClassFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shellext/Log.h"
#include "shellext/LogTestSupport.h"
#include "shellext/Module.h"

namespace {

// A shell object that offers IUnknown only and counts its instances.
class FakeShell : public IUnknown {
public:
    static int alive;
    FakeShell() { ++alive; }
    virtual ~FakeShell() { --alive; }
    // The result is cleared before the interface check, so a refused request leaves null behind,
    // which the CreateInstance test relies on.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refCount; }
    // After the delete the member refCount is gone, so the last release returns a literal 0.
    STDMETHODIMP_(ULONG) Release() override {
        if (--refCount != 0) return refCount;
        delete this;
        return 0;
    }
    // Starts at 0, not 1: the first reference is the one that QueryInterface adds, which is why a
    // freshly created shell is expected to hold exactly one.
    ULONG refCount = 0;
};
int FakeShell::alive = 0;

}  // namespace

// A specialisation cannot be defined inside the unnamed namespace, so that namespace is closed
// around it. It also has to come before the tests, whose use of ClassFactory<FakeShell> would
// otherwise instantiate the general member first.
template <>
HRESULT STDMETHODCALLTYPE ClassFactory<FakeShell>::CreateInstance(IUnknown* outer, REFIID riid,
                                                                  void** ppv) {
    return CreateShellObject<FakeShell>(outer, riid, ppv);
}

namespace {

TEST(ClassFactory, GenericMembers) {
    void* object = nullptr;
    ASSERT_EQ(MakeClassObject<FakeShell>(IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<ClassFactory<FakeShell>*>(static_cast<IClassFactory*>(object));
    EXPECT_EQ(factory->RefCount(), 1u);

    void* unknown = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, object);
    EXPECT_EQ(factory->RefCount(), 2u);
    // Starts as a non-null value, so that the null check below proves the refused call cleared it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(factory->RefCount(), 2u);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(factory->RefCount(), 2u);

    // Two references are open, one from MakeClassObject and one from the successful
    // QueryInterface, so the count goes from 2 to 1 to 0.
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST(ClassFactory, MakeClassObjectRefusesOtherInterfaces) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(MakeClassObject<FakeShell>(IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(MakeClassObject<FakeShell>(IID_IUnknown, &object), S_OK);
    void* second = nullptr;
    ASSERT_EQ(MakeClassObject<FakeShell>(IID_IUnknown, &second), S_OK);
    // Both objects are still alive here, so different addresses do mean different objects. Had the
    // first been released earlier, the second could have received its memory.
    EXPECT_NE(object, second) << "class objects are never reused";
    static_cast<IUnknown*>(object)->Release();
    static_cast<IUnknown*>(second)->Release();
}

TEST(ClassFactory, CreateInstance) {
    void* object = nullptr;
    ASSERT_EQ(MakeClassObject<FakeShell>(IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);

    int outerPlace = 0;  // never called through
    void* shell = reinterpret_cast<void*>(1);
    // Aggregation is refused with a null result and no FakeShell left alive.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(&outerPlace), IID_IUnknown, &shell),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(shell, nullptr);
    EXPECT_EQ(FakeShell::alive, 0);

    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &shell), E_NOINTERFACE);
    EXPECT_EQ(shell, nullptr);
    EXPECT_EQ(FakeShell::alive, 0) << "the refused object is deleted at once";

    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &shell), S_OK);
    EXPECT_EQ(FakeShell::alive, 1);
    EXPECT_EQ(static_cast<FakeShell*>(shell)->refCount, 1u);
    EXPECT_EQ(static_cast<IUnknown*>(shell)->Release(), 0u);
    EXPECT_EQ(FakeShell::alive, 0);
    factory->Release();
}

TEST(ComServer, FirstCallWorkRunsOnceAndLaterCallersWait) {
    logtest::LogEnvironment log(LogFileName);
    // This test needs a process in which StartModule has not run yet; a test calling it earlier
    // would trip these two assertions.
    ASSERT_FALSE(ModuleStarted);
    ASSERT_TRUE(ModulePath.empty());
    std::atomic<int> sawIncomplete{0};
    // Holds the threads in a spin until all eight exist, so that their first calls overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            StartModule();
            // Each thread looks right after its own StartModule returns. A caller let through
            // while another thread was still doing the work would see a missing piece and be
            // counted.
            if (!ModuleStarted || ModulePath.empty() || !ActiveLogger) ++sawIncomplete;
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(sawIncomplete, 0);
    // Linked into a program, the module is the program itself.
    EXPECT_EQ(ModulePath, ReadModuleFileName(nullptr));
    ShellExtLogger* logger = ActiveLogger;
    StartModule();
    EXPECT_EQ(ActiveLogger, logger);
    // Nine calls, eight from threads and one after them, leave a single start mark. No end mark is
    // expected, since the logger lives until `log` is destroyed.
    EXPECT_EQ(logtest::ReadMessages(log.log()), std::vector<std::wstring>({L"=== start ==="}));
}

}  // namespace
