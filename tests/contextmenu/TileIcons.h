// One picture drawn by our script in every icon format: 32-bit with alpha,
// and the older kinds whose shape lies in the mask alone (32 bits with every
// alpha byte 0, 24, 8 and 4 bits). A test program carries the files as
// resources (its .rc includes TileIcons.rc, its .cmake draws them with
// tervane_draw_tile_icons).
#pragma once

#include <string>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/PixelTestSupport.h"
#include "fs/util/TestFiles.h"

namespace tiletest {

struct TileFormat {
    const char* name;
    int resource;
    bool alpha;  // the colour pixels carry the shape
};
const TileFormat kTileFormats[] = {
    {"argb", 401, true}, {"rgb32", 402, false}, {"rgb24", 403, false}, {"pal8", 404, false}, {"pal4", 405, false},
};

// The file's sizes; 13 is the size of a menu check mark under Wine.
const int kTileSizes[] = {13, 16, 32, 48};

// Square tiles of a quarter of the size, rounded down: (column + row) % 3
// gives the first colour, the second, or nothing.
inline pixeltest::Image TilesImage(int size) {
    const uint32_t tiles[] = {0xFF1A73C8, 0xFFE8710A, 0x00000000};
    pixeltest::Image image{size, size, {}};
    const int tile = size / 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) image.pixels.push_back(tiles[(x / tile + y / tile) % 3]);
    }
    return image;
}

// The format's icon file written to `path`.
inline bool WriteTileIcon(const TileFormat& format, const std::wstring& path) {
    const std::string bytes = EmbeddedTestFile(format.resource);
    return !bytes.empty() && WriteTestFile(path, bytes);
}

// The file's icon of size x size, loaded as the shell loads icon files.
inline ScopedIcon LoadIconFile(const std::wstring& path, int size) {
    return ScopedIcon(static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
}

}  // namespace tiletest
