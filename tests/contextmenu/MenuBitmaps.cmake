# Icon files that the menu bitmap tests put beside copies of the library: a
# test picture of one colour, the library's own sync picture, and a picture
# in every icon format.
tervane_draw_icon(${TEST_DATA_DIR}/solid-FF0000FF.ico solid-FF0000FF)
tervane_draw_tile_icons(${TEST_DATA_DIR} tiles)
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/MenuBitmaps.rc
  ${TEST_DATA_DIR}/solid-FF0000FF.ico ${TERVANE_MENU_ICON_DIR}/menu_sync.ico ${tiles})
