// A host-side library that links the agent client, so that a test can free it
// while the request it sent is still on its way.
#include "contextmenu/AgentClient.h"

extern "C" HRESULT __stdcall SendServiceAgentRequest(HGLOBAL drop, uint32_t action) {
    PipeScope = 2;
    DropList names;
    ReadDropList(drop, names);
    return SendAgentRequest(names, action);
}
