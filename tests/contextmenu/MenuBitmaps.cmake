# Icon files that the menu bitmap tests put beside copies of the library: a
# test picture of one colour, and the library's own sync picture.
tervane_draw_icon(${TEST_DATA_DIR}/solid-FF0000FF.ico solid-FF0000FF)
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/MenuBitmaps.rc
  ${TEST_DATA_DIR}/solid-FF0000FF.ico ${TERVANE_MENU_ICON_DIR}/menu_sync.ico)
