# Pictures of the product come from our own drawing script, made at build time.

# Draws `picture` (a name that scripts/draw_icons.py knows: done, ro, rw,
# menu_sync, menu_remove, menu_destroy, solid-RRGGBBAA, tiles-RRGGBB-RRGGBB)
# into the icon file `output`, 32-bit with alpha or in the format given after
# it (rgb32, rgb24, pal8, pal4: the older icons whose shape is in the mask
# alone). The same script always gives the same bytes.
function(tervane_draw_icon output picture)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${TERVANE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/draw_icons.py ${output} ${picture} ${ARGN}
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

# For the tests: the picture tiles-1A73C8-E8710A in every format, drawn into
# `dir` as tiles-<format>.ico (tests/contextmenu/TileIcons.rc embeds them); the
# files' paths go into the variable `out`.
function(tervane_draw_tile_icons dir out)
  set(files)
  foreach(format argb rgb32 rgb24 pal8 pal4)
    tervane_draw_icon(${dir}/tiles-${format}.ico tiles-1A73C8-E8710A ${format})
    list(APPEND files ${dir}/tiles-${format}.ico)
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
