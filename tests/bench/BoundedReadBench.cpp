// (d) The cost of the size bound of folder records and status streams: a
// record of nested lists as large as the bound allows (the parser's worst
// case: one container per byte pair) against the plain read of the same
// bytes, and a stream above the bound against opening and sizing it.
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSections.h"
#include "contextmenu/PlaceholderStatus.h"
#include "core/Scoped.h"
#include "fs/util/BencodedRecord.h"
#include "shellext/SyncFolder.h"

namespace bench {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Lists nested as deep as `size` bytes allow.
std::string NestedLists(size_t size) { return std::string(size / 2, 'l') + std::string(size - size / 2, 'e'); }

// Files of this section, removed at its end.
class BoundFixture {
public:
    explicit BoundFixture(const std::wstring& base) : folder_(base + L"\\Bounds") {
        const std::string atBound = NestedLists(kMaxRecordSize);
        ok_ = CreateDirectoryW(folder_.c_str(), nullptr) && Folder(root) && Folder(root + L"\\.tervane") &&
              File(root + L"\\.tervane\\ID", "") && File(root + L"\\.tervane\\FolderType", atBound) &&
              File(atBoundPlaceholder, "") && File(atBoundPlaceholder + L":" + kStatusStream, atBound) &&
              File(abovePlaceholder, "") && File(abovePlaceholder + L":" + kStatusStream, NestedLists(1u << 20));
    }
    ~BoundFixture() {
        for (auto file = files_.rbegin(); file != files_.rend(); ++file) DeleteFileW(file->c_str());
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) RemoveDirectoryW(folder->c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    BoundFixture(const BoundFixture&) = delete;
    BoundFixture& operator=(const BoundFixture&) = delete;

    bool ok() const { return ok_; }

    const std::wstring folder_;
    const std::wstring root = folder_ + L"\\Root";
    const std::wstring atBoundPlaceholder = folder_ + L"\\bound.docx.mvka";
    const std::wstring abovePlaceholder = folder_ + L"\\above.docx.mvka";

private:
    bool Folder(const std::wstring& path) {
        if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
        folders_.push_back(path);
        return true;
    }
    bool File(const std::wstring& path, const std::string& content) {
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!file.valid()) return false;
        files_.push_back(path);
        DWORD written = 0;
        return WriteFile(file.get(), content.data(), DWORD(content.size()), &written, nullptr) &&
               written == content.size();
    }

    bool ok_ = false;
    std::vector<std::wstring> folders_, files_;
};

// Open, size, one read of the whole content (when `read`), close.
Subject PlainRead(const std::wstring& path, bool read) {
    auto buffer = std::make_shared<std::vector<char>>(size_t(2) << 20);
    return Subject{[path, read, buffer] {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size = {};
        GetFileSizeEx(file, &size);
        DWORD done = 0;
        if (read) ReadFile(file, buffer->data(), DWORD(size.QuadPart), &done, nullptr);
        CloseHandle(file);
    }};
}

}  // namespace

void RunBoundedReadRows(BenchContext& context) {
    context.table.Section("(d) records at the size bound (" + std::to_string(kMaxRecordSize / 1024) +
                          " KiB of nested lists) / the plain read of the same bytes");
    auto fixture = std::make_shared<BoundFixture>(context.tree.base);
    if (!fixture->ok()) {
        context.table.Failure("bounded reads", "the files of the rows cannot be made");
        return;
    }
    const std::wstring atBound = fixture->atBoundPlaceholder;
    context.table.Ratio("status stream at the bound", Subject{[fixture, atBound] { ReadPlaceholderStatus(atBound); }},
                        PlainRead(atBound + L":" + kStatusStream, true), kInformational, Reference::Other);
    const std::wstring root = fixture->root;
    context.table.Ratio("folder record at the bound", Subject{[fixture, root] {
                            SyncFolderRecord record;
                            ReadSyncFolderRecord(root, record);
                        }},
                        PlainRead(root + L"\\.tervane\\FolderType", true), kInformational, Reference::Other);
    // Above the bound nothing is read: the size alone answers.
    const std::wstring above = fixture->abovePlaceholder;
    context.table.Ratio("status stream of 1 MiB / its open, size and close",
                        Subject{[fixture, above] { ReadPlaceholderStatus(above); }},
                        PlainRead(above + L":" + kStatusStream, false), kInformational, Reference::Other);
}

}  // namespace bench
