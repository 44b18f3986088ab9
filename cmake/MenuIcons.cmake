# The icon resources of the menu bitmaps of Corvalis, drawn at build time.
set(TERVANE_MENU_ICON_DIR ${CMAKE_BINARY_DIR}/generated/menuicons)
set(menu_icons)
foreach(picture menu_sync menu_remove menu_destroy)
  tervane_draw_icon(${TERVANE_MENU_ICON_DIR}/${picture}.ico ${picture})
  list(APPEND menu_icons ${TERVANE_MENU_ICON_DIR}/${picture}.ico)
endforeach()
tervane_rc_embed(Corvalis ${PROJECT_SOURCE_DIR}/src/contextmenu/MenuIcons.rc ${menu_icons})
