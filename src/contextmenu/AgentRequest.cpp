#include "contextmenu/AgentClient.h"

#include "util/utilexternal.h"

namespace {

// UTF-8 of the universal form of a selected name.
std::string AgentPath(UncPathConverter& converter, const wchar_t* name) {
    return WideToUtf8(converter.ToUncPath(name));
}

std::unique_ptr<BencodedDict> NewMessage(uint32_t action) {
    auto message = std::make_unique<BencodedDict>();
    message->InsertInt("action", static_cast<int32_t>(action));
    return message;
}

// One message that lists every selected path.
void AddShareMessage(const DropList& selection, std::deque<std::unique_ptr<BencodedDict>>& queue) {
    std::unique_ptr<BencodedDict> message = NewMessage(kAgentShare);
    message->InsertInt("last", 1);
    BencodedList* files = message->Insert("files", BencodedDict::MakeList())->ListValue();
    files->reserve(selection.size());
    UncPathConverter converter;
    for (uint32_t i = 0; i < selection.size(); ++i) {
        files->push_back(BencodedDict::MakeString(AgentPath(converter, selection[i])));
    }
    queue.push_back(std::move(message));
}

// One message per selected path; the last one says so.
void AddPathMessages(const DropList& selection, uint32_t action,
                     std::deque<std::unique_ptr<BencodedDict>>& queue) {
    UncPathConverter converter;
    for (uint32_t i = 0; i < selection.size(); ++i) {
        std::unique_ptr<BencodedDict> message = NewMessage(action);
        message->Insert("path", BencodedDict::MakeString(AgentPath(converter, selection[i])));
        if (i + 1 == selection.size()) message->InsertInt("last", 1);
        queue.push_back(std::move(message));
    }
}

}  // namespace

HRESULT SendAgentRequest(const DropList& selection, uint32_t action) {
    // Nothing may escape into the shell's frames (x86 cannot unwind through them).
    try {
        std::wstring pipeName = GetAgentPipeName(PipeScope);
        if (pipeName.empty()) return S_OK;

        auto queue = std::make_unique<std::deque<std::unique_ptr<BencodedDict>>>();
        if (action == kAgentShare) {
            AddShareMessage(selection, *queue);
        } else {
            AddPathMessages(selection, action, *queue);
        }
        StartAgentWorker(std::move(pipeName), std::move(queue));
    } catch (...) {
        // Out of memory while building: the request is lost like an unsent one.
    }
    return S_OK;
}
