#include "contextmenu/AgentClient.h"

#include <vector>

#include "util/utilexternal.h"

namespace {

// The longest name a drop list can hold, with its terminator.
constexpr UINT kNameBufferLength = 32771;

// UTF-8 of the universal form of the selected item at the index.
std::string SelectedPath(HDROP drop, uint32_t index, std::vector<wchar_t>& name) {
    UINT length = DragQueryFileW(drop, index, name.data(), static_cast<UINT>(name.size()));
    if (length >= name.size()) length = static_cast<UINT>(name.size() - 1);
    name[length] = L'\0';  // an index without a name gives an empty one, not the previous
    return WideToUtf8(ToUncPath(name.data()));
}

std::unique_ptr<BencodedDict> NewMessage(uint32_t action) {
    auto message = std::make_unique<BencodedDict>();
    message->InsertInt("action", static_cast<int32_t>(action));
    return message;
}

// One message that lists every selected path.
void AddShareMessage(const AgentSelection& selection, std::deque<std::unique_ptr<BencodedDict>>& queue) {
    std::unique_ptr<BencodedDict> message = NewMessage(kAgentShare);
    message->InsertInt("last", 1);
    BencodedList* files = message->Insert("files", BencodedDict::MakeList())->ListValue();
    std::vector<wchar_t> name(kNameBufferLength);
    for (uint32_t i = 0; i < selection.fileCount; ++i) {
        files->push_back(BencodedDict::MakeString(SelectedPath(selection.drop, i, name)));
    }
    queue.push_back(std::move(message));
}

// One message per selected path; the last one says so.
void AddPathMessages(const AgentSelection& selection, uint32_t action,
                     std::deque<std::unique_ptr<BencodedDict>>& queue) {
    std::vector<wchar_t> name(kNameBufferLength);
    for (uint32_t i = 0; i < selection.fileCount; ++i) {
        std::unique_ptr<BencodedDict> message = NewMessage(action);
        message->Insert("path", BencodedDict::MakeString(SelectedPath(selection.drop, i, name)));
        if (i + 1 == selection.fileCount) message->InsertInt("last", 1);
        queue.push_back(std::move(message));
    }
}

}  // namespace

HRESULT SendAgentRequest(const AgentSelection& selection, uint32_t action) {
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
