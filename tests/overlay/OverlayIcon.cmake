# The overlay pictures as files, drawn by the same script as the library's own.
set(icons)
foreach(picture done ro rw)
  tervane_draw_icon(${TEST_DATA_DIR}/${picture}.ico ${picture})
  list(APPEND icons ${TEST_DATA_DIR}/${picture}.ico)
endforeach()
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/OverlayIcon.rc ${icons})
