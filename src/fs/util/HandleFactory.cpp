/*
 * Maps an entry type to the handle class that serves it.
 */
#include "fs/util/Handle.h"

std::shared_ptr<TervaneHandle> CreateHandle(const PathVector& path, uint32_t type) {
    switch (type) {
    case kFileType:
    case kFileType4:
        return std::make_shared<FileHandle>(path.Join(path.separator, 0));
    case kFolderType:
        return std::make_shared<FolderHandle>(path.Join(path.separator, 0));
    case kSymlinkType:
        return std::make_shared<SymlinkHandle>(path.Join(path.separator, 0));
    case kStreamType:
        // Takes the unjoined path, because the last component names the stream and the rest names
        // its file.
        return std::make_shared<StreamHandle>(path);
    default:
        AssertFailed("Handle", 72);
    }
}
