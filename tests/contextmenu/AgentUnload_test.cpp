// A host frees the library right after the command: the request still arrives
// whole, and the library goes only when its worker is done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contextmenu/AgentTestAgent.h"

namespace {

typedef HRESULT(__stdcall* SendServiceAgentRequestFn)(HGLOBAL drop, uint32_t action);

const wchar_t kLibraryName[] = L"agentunload.dll";

std::wstring BinFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

TEST(AgentUnload, RequestOutlivesTheFreedLibrary) {
    TestMutex announce(kServiceAgentMutex);
    TestAgentPipe pipe(kServiceAgentPipe);
    ASSERT_TRUE(announce.valid() && pipe.valid());
    TestDropList drop({L"C:\\A\\one.txt", L"C:\\A\\two.txt"});

    HMODULE library = LoadLibraryW((BinFolder() + kLibraryName).c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    auto send = reinterpret_cast<SendServiceAgentRequestFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "SendServiceAgentRequest")));
    ASSERT_NE(send, nullptr);
    ASSERT_EQ(send(drop.get(), 5), S_OK);
    ASSERT_TRUE(FreeLibrary(library));

    // Nothing has been read yet, so the worker is still writing (a pipe without
    // buffer space holds a write until the agent reads it), and its reference
    // keeps the code it runs loaded.
    EXPECT_NE(GetModuleHandleW(kLibraryName), nullptr);

    ASSERT_TRUE(pipe.WaitForClient());
    bool complete = false;
    EXPECT_EQ(pipe.ReadMessages(&complete),
              (std::vector<std::string>{"d6:actioni5e4:path12:C:\\A\\one.txte",
                                        "d6:actioni5e4:lasti1e4:path12:C:\\A\\two.txte"}));
    EXPECT_TRUE(complete);

    // The worker's reference was the last one: the library goes with it.
    for (int i = 0; i < 300 && GetModuleHandleW(kLibraryName) != nullptr; ++i) Sleep(100);
    EXPECT_EQ(GetModuleHandleW(kLibraryName), nullptr);
}

}  // namespace
