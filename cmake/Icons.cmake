# Pictures of the product come from our own drawing script, made at build time.

# Draws `picture` (a name that scripts/draw_icons.py knows: done, ro, rw,
# menu_sync, menu_remove, menu_destroy, solid-RRGGBBAA) into the icon file
# `output`. The same script always gives the same bytes.
function(tervane_draw_icon output picture)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${TERVANE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/draw_icons.py ${output} ${picture}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/draw_icons.py
    COMMENT "Drawing ${output}"
    VERBATIM)
endfunction()

# Emberlyn's own icon groups, drawn into the build tree.
set(TERVANE_OVERLAY_ICON_DIR ${CMAKE_BINARY_DIR}/generated/overlay)
foreach(picture done ro rw)
  tervane_draw_icon(${TERVANE_OVERLAY_ICON_DIR}/${picture}.ico ${picture})
endforeach()
tervane_rc_embed(Emberlyn ${PROJECT_SOURCE_DIR}/src/overlay/OverlayIcons.rc
  ${TERVANE_OVERLAY_ICON_DIR}/done.ico ${TERVANE_OVERLAY_ICON_DIR}/ro.ico
  ${TERVANE_OVERLAY_ICON_DIR}/rw.ico)
