# The icon files of every format that the conversion tests load.
tervane_draw_tile_icons(${TEST_DATA_DIR} tiles)
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/IconConversion.rc ${tiles})
