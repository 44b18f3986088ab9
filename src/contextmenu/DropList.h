// The names of the shell's drop block (CF_HDROP): a DROPFILES header and a
// list of names, each ended by a NUL, the list by one more. The block comes
// from whatever data object the host hands over, so it is checked against its
// size before a name is read, and walked once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/StdAfx.h"

// The selected names, in selection order.
class DropList {
public:
    uint32_t size() const { return static_cast<uint32_t>(starts_.size()); }
    bool empty() const { return starts_.empty(); }
    // NUL-terminated; valid while the list lives unchanged.
    const wchar_t* operator[](uint32_t index) const { return text_.c_str() + starts_[index]; }

    // A name of `count` UTF-16 units at `units`, which need not be aligned.
    void Append(const void* units, size_t count);
    void Clear();

private:
    std::wstring text_;  // every name followed by its NUL
    std::vector<size_t> starts_;
};

// The names of the drop block at `block`, `size` bytes of readable memory.
// False, with `names` empty, when the bytes are no drop block: smaller than
// the header, a list that starts inside the header or at or beyond the end,
// or a list whose closing NUL is not inside the block. Nothing outside the
// bytes is read. A narrow list is converted from the ANSI code page.
bool ParseDropList(const void* block, size_t size, DropList& names);

// The same for a global memory block, locked only while it is read.
bool ReadDropList(HGLOBAL block, DropList& names);
