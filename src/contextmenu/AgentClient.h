// Commands to the agent: the announced pipe, the bencoded messages of one
// request and the short-lived worker that writes them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include "contextmenu/DropList.h"
#include "util/Bencode.h"

// Which agent the library addresses: 0 any (the user agent first), 1 the user
// agent, 2 the service agent. 0 at load; the context menu sets 2.
extern uint32_t PipeScope;

// Action numbers of the agent's commands.
enum AgentAction : uint32_t {
    kAgentSyncToDevice = 3,
    kAgentCancelReceiving = 4,
    kAgentRemoveFromDevice = 5,
    kAgentRemoveFromAllDevices = 6,
    kAgentShare = 7,
};

// The messages of one request, in the order they are written.
using AgentRequestQueue = std::unique_ptr<std::deque<std::unique_ptr<BencodedDict>>>;

// The pipe of an agent whose announcing mutex exists, for the scope; empty when none.
std::wstring GetAgentPipeName(uint32_t scope);

// Universal forms of paths through one buffer, which serves every path of a
// request instead of one block per path.
class UncPathConverter {
public:
    // The universal form of a path on a mapped network drive; any other path unchanged.
    std::wstring ToUncPath(const wchar_t* path);

private:
    std::vector<uint8_t> buffer_;  // made at the first path
};

// Builds the messages for the selected names and hands them to a new worker.
// Always S_OK: a request that cannot be sent is dropped without a word.
HRESULT SendAgentRequest(const DropList& selection, uint32_t action);

// Body of the worker: opens the pipe, writes each message as one pipe message,
// and frees the request. Nothing is read back.
void AgentRequestWorker(std::wstring pipeName, AgentRequestQueue queue);

// Runs AgentRequestWorker on a detached thread that keeps this module loaded
// until it ends. False, with everything freed, when no thread could be started.
bool StartAgentWorker(std::wstring pipeName, AgentRequestQueue queue);
