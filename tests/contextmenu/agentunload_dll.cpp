// A host-side library that links the agent client, so that a test can free it
// while the request it sent is still on its way.
#include "contextmenu/AgentClient.h"

extern "C" HRESULT __stdcall SendServiceAgentRequest(HDROP drop, uint32_t fileCount, uint32_t action) {
    PipeScope = 2;
    return SendAgentRequest(AgentSelection{drop, fileCount}, action);
}
