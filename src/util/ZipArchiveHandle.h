// Owner of an archive opened by minizip.
#pragma once

#include <unzip.h>

class UnzipHandle {
public:
    UnzipHandle() = default;
    ~UnzipHandle() { reset(); }
    UnzipHandle(const UnzipHandle&) = delete;
    UnzipHandle& operator=(const UnzipHandle&) = delete;

    unzFile get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Closes an entry that is still open, then the archive.
    void reset(unzFile handle = nullptr) {
        if (handle_) {
            unzCloseCurrentFile(handle_);
            unzClose(handle_);
        }
        handle_ = handle;
    }

private:
    unzFile handle_ = nullptr;
};
