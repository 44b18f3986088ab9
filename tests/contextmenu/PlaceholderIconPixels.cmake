# Icons of every format to stand in for the shell's.
tervane_draw_tile_icons(${TEST_DATA_DIR} tiles)
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/PlaceholderIconPixels.rc ${tiles})
