#include "contextmenu/AgentClient.h"

#include "contextmenu/AgentModuleReference.h"
#include "core/Scoped.h"
#include "shellext/RefCountedObject.h"
#include "util/ByteBuffer.h"

namespace {

constexpr size_t kMessageBufferSize = 4096;

// One message, one write; the agent's answer and the write's result do not matter.
void WriteMessage(HANDLE pipe, const BencodedDict& message) {
    ScopedByteBuffer buffer(kMessageBufferSize);
    BencodedDict::Serialize(buffer.get(), message);
    // A message that memory ran out for, or one too long for one write, would
    // reach the agent cut short: it is not sent.
    if (buffer->failed || buffer->length == 0 || buffer->length > MAXDWORD) return;
    DWORD written = 0;
    WriteFile(pipe, buffer->data, static_cast<DWORD>(buffer->length), &written, nullptr);
}

void WriteRequest(const std::wstring& pipeName, const std::deque<std::unique_ptr<BencodedDict>>& queue) {
    // Identification level only: whoever serves the pipe may learn who we are
    // but cannot act as us. No wait for a busy pipe and no second attempt.
    ScopedHandle pipe(CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (!pipe.valid()) return;
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return;
    for (const std::unique_ptr<BencodedDict>& message : queue) {
        if (message) WriteMessage(pipe.get(), *message);
    }
}

// Everything a worker thread owns; the module reference keeps the code it runs loaded.
struct WorkerStart {
    std::wstring pipeName;
    AgentRequestQueue queue;
    ScopedModuleReference module;
};

// Runs the request and frees everything of it; answers the module to release.
HMODULE RunWorker(WorkerStart* parameter) noexcept {
    std::unique_ptr<WorkerStart> start(parameter);
    HMODULE module = start->module.release();
    try {
        AgentRequestWorker(std::move(start->pipeName), std::move(start->queue));
    } catch (...) {
        // Nothing may leave a thread; what is left is freed below.
    }
    start.reset();
    return module;
}

DWORD WINAPI AgentWorkerThread(void* parameter) {
    // The host may have freed the library already: release our reference only
    // on the way out, from code that does not return into the module.
    FreeLibraryAndExitThread(RunWorker(static_cast<WorkerStart*>(parameter)), 0);
}

}  // namespace

void AgentRequestWorker(std::wstring pipeName, AgentRequestQueue queue) {
    const RefCountedObject lifetime;
    if (queue) WriteRequest(pipeName, *queue);
    queue.reset();
    pipeName = std::wstring();
}

bool StartAgentWorker(std::wstring pipeName, AgentRequestQueue queue) {
    // Taken before the thread exists, so that no moment of its life is unguarded.
    ScopedModuleReference module =
        ScopedModuleReference::OfAddress(reinterpret_cast<const void*>(&AgentWorkerThread));
    if (!module) return false;
    auto start = std::make_unique<WorkerStart>();
    start->pipeName = std::move(pipeName);
    start->queue = std::move(queue);
    start->module = std::move(module);

    ScopedHandle thread(CreateThread(nullptr, 0, AgentWorkerThread, start.get(), 0, nullptr));
    if (!thread.valid()) return false;  // the request and the reference go with `start`
    start.release();                    // now owned by the thread
    return true;                        // closing our handle detaches the thread
}
