// The agent command client against a stand-in agent: exact bytes on the pipe.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "contextmenu/AgentClient.h"
#include "contextmenu/AgentTestAgent.h"
#include "util/utilexternal.h"

namespace {

using Messages = std::vector<std::string>;

// The order of the names is kept, and it matters: the message of the final name is the one
// expected to carry "last".
DropList Selected(const std::vector<std::wstring>& names) {
    DropList list;
    for (const std::wstring& name : names) list.Append(name.data(), name.size());
    return list;
}

// Sends a request to the service agent and collects what it reads.
Messages SendToServiceAgent(const std::vector<std::wstring>& names, uint32_t action) {
    // The mutex and the pipe must both exist before the request is sent, because the client
    // chooses its pipe by the mutexes it finds announced.
    TestMutex announce(kServiceAgentMutex);
    TestAgentPipe pipe(kServiceAgentPipe);
    EXPECT_TRUE(announce.valid() && pipe.valid());
    // PipeScope is global and is not restored here, so each test that sends a request sets it
    // first. Scope 2 admits the service agent only.
    PipeScope = 2;
    EXPECT_EQ(SendAgentRequest(Selected(names), action), S_OK);
    // SendAgentRequest returns S_OK without telling whether anything was delivered, so the
    // connection and the closing of the pipe are checked from the agent's side.
    EXPECT_TRUE(pipe.WaitForClient()) << "the worker never connected";
    bool complete = false;
    Messages messages = pipe.ReadMessages(&complete);
    EXPECT_TRUE(complete) << "the worker did not close the pipe";
    return messages;
}

// Scope 0 takes either agent and prefers the user's, scope 1 takes the user agent only, scope 2
// the service agent only, and scope 3 neither. An empty name means that there is no agent to
// address.
TEST(AgentPipeName, FollowsTheAnnouncingMutexesAndTheScope) {
    struct Case {
        bool user, service;
        uint32_t scope;
        const wchar_t* expected;
    } cases[] = {
        {false, false, 0, L""},
        {false, false, 2, L""},
        {true, false, 0, kUserAgentPipe},
        {true, false, 1, kUserAgentPipe},
        {true, false, 2, L""},
        {false, true, 0, kServiceAgentPipe},
        {false, true, 1, L""},
        {false, true, 2, kServiceAgentPipe},
        {true, true, 0, kUserAgentPipe},
        {true, true, 1, kUserAgentPipe},
        {true, true, 2, kServiceAgentPipe},
        {true, true, 3, L""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that both mutexes are closed before the next case. One left
        // over would announce an agent that the next case says is absent.
        std::optional<TestMutex> user, service;
        if (c.user) user.emplace(kUserAgentMutex);
        if (c.service) service.emplace(kServiceAgentMutex);
        EXPECT_EQ(GetAgentPipeName(c.scope), c.expected)
            << "user " << c.user << " service " << c.service << " scope " << c.scope;
    }
}

// The messages are bencoded dictionaries with their keys in sorted order. Actions 3 to 6 send one
// message per path and put "last" in the final one only, while action 7 sends a single message
// with all paths in a "files" list. String lengths count UTF-8 bytes: the accented name has 13
// characters, but its two accented letters take 2 bytes each and the CJK one 3, which makes 17.
TEST(AgentRequest, WritesOneExactMessagePerSelectedPath) {
    struct Case {
        const char* what;
        uint32_t action;
        std::vector<std::wstring> names;
        Messages expected;
    } cases[] = {
        {"one file, sync", 3, {L"C:\\A\\b.txt"}, {"d6:actioni3e4:lasti1e4:path10:C:\\A\\b.txte"}},
        {"three files, remove from this device", 5,
         {L"C:\\W\\one.txt", L"C:\\W\\two.doc", L"D:\\x"},
         {"d6:actioni5e4:path12:C:\\W\\one.txte", "d6:actioni5e4:path12:C:\\W\\two.doce",
          "d6:actioni5e4:lasti1e4:path4:D:\\xe"}},
        {"a name beyond ASCII counts bytes", 4, {L"C:\\A\\\u00e9t\u00e9\u65e5.txt"},
         {"d6:actioni4e4:lasti1e4:path17:C:\\A\\\xc3\xa9t\xc3\xa9\xe6\x97\xa5.txte"}},
        {"remove from all devices", 6, {L"C:\\A"}, {"d6:actioni6e4:lasti1e4:path4:C:\\Ae"}},
        {"share two items", 7, {L"C:\\A\\b.txt", L"C:\\A\\sub"},
         {"d6:actioni7e5:filesl10:C:\\A\\b.txt8:C:\\A\\sube4:lasti1ee"}},
        {"share nothing", 7, {}, {"d6:actioni7e5:filesle4:lasti1ee"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendToServiceAgent(c.names, c.action), c.expected) << c.what;
    }
}

TEST(AgentRequest, OneFolderIsOneMessageWithItsPath) {
    wchar_t folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    std::wstring path(folder);
    // GetTempPathW ends its result with a backslash, which would otherwise become part of the
    // expected path and its length.
    path.pop_back();  // no trailing separator, as the shell names folders
    const std::string utf8 = WideToUtf8(path);
    ASSERT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The temporary folder differs between machines, so the length prefix is computed from the
    // UTF-8 text. A folder gets the same form of message as a file, not one for each entry inside
    // it.
    EXPECT_EQ(SendToServiceAgent({path}, 3),
              Messages{"d6:actioni3e4:lasti1e4:path" + std::to_string(utf8.size()) + ":" + utf8 + "e"});
}

// These actions write one message per path, so no paths means no messages, yet the helper still
// expects the worker to connect and close the pipe. Action 7 is left out because it sends its one
// message even with an empty list.
TEST(AgentRequest, EmptySelectionConnectsAndWritesNothing) {
    for (uint32_t action = 3; action <= 6; ++action) {
        EXPECT_EQ(SendToServiceAgent({}, action), Messages{}) << "action " << action;
    }
}

// The worker connects to a pipe in byte mode but closes it without writing. The request itself
// still answers S_OK, so the refusal shows only on the pipe.
TEST(AgentRequest, BytePipeGetsNothing) {
    TestMutex announce(kServiceAgentMutex);
    TestAgentPipe pipe(kServiceAgentPipe, /*messageMode=*/false);
    ASSERT_TRUE(announce.valid() && pipe.valid());
    const DropList one = Selected({L"C:\\A\\b.txt"});
    PipeScope = 2;
    ASSERT_EQ(SendAgentRequest(one, 5), S_OK);
    ASSERT_TRUE(pipe.WaitForClient());
    bool complete = false;
    EXPECT_EQ(pipe.ReadMessages(&complete), Messages{});
    EXPECT_TRUE(complete);
}

TEST(AgentRequest, UserAgentAloneIsNotAddressedByTheServiceScope) {
    TestMutex announce(kUserAgentMutex);
    TestAgentPipe userPipe(kUserAgentPipe);
    TestAgentPipe servicePipe(kServiceAgentPipe);
    ASSERT_TRUE(announce.valid() && userPipe.valid() && servicePipe.valid());
    const DropList one = Selected({L"C:\\A\\b.txt"});

    PipeScope = 2;
    ASSERT_EQ(SendAgentRequest(one, 4), S_OK);
    // A worker would have been started before SendAgentRequest returned; give it
    // time to show itself. (This bounds a wait for a fault; it asserts no speed.)
    EXPECT_FALSE(userPipe.WaitForClient(1500));
    // No further time is needed, since the wait on the user pipe has already given a worker its
    // chance to connect.
    EXPECT_FALSE(servicePipe.WaitForClient(0));

    // The scope that admits the user agent reaches it, with this request only.
    PipeScope = 0;
    // The action differs from the 4 sent before, so a late message of the first request could not
    // pass for this one.
    ASSERT_EQ(SendAgentRequest(one, 5), S_OK);
    ASSERT_TRUE(userPipe.WaitForClient());
    EXPECT_EQ(userPipe.ReadMessages(), Messages{"d6:actioni5e4:lasti1e4:path10:C:\\A\\b.txte"});
    EXPECT_FALSE(servicePipe.WaitForClient(0));
}

// The pipe exists here but no mutex announces it, which shows that the mutex and not the pipe
// decides whether an agent is addressed. Having no agent still counts as success for the caller.
TEST(AgentRequest, NoAnnouncedAgentSendsNothing) {
    TestAgentPipe pipe(kServiceAgentPipe);
    ASSERT_TRUE(pipe.valid());
    const DropList one = Selected({L"C:\\A\\b.txt"});
    PipeScope = 2;
    EXPECT_EQ(SendAgentRequest(one, 3), S_OK);
    EXPECT_FALSE(pipe.WaitForClient(1500));
}

}  // namespace
