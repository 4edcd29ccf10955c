# Files of data/<dir> configured (@KS_VERSION_NUMBER@ becomes the program's
# version number) and stamped into bin/ by stamp-trailer with the options that
# follow; their names are added to `out_var` in the caller's scope.
function(ks_stamp_data_dir dir out_var)
  set(outputs ${${out_var}})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/${dir}/*)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME)
    set(configured ${CMAKE_BINARY_DIR}/data-src/${name})
    configure_file(${src} ${configured} @ONLY)
    add_custom_command(OUTPUT ${KS_BIN_DIR}/${name}
      COMMAND stamp-trailer ${ARGN} ${configured} ${KS_BIN_DIR}/${name}
      DEPENDS stamp-trailer ${configured}
      COMMENT "Stamping ${name}")
    list(APPEND outputs ${KS_BIN_DIR}/${name})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

# Data files the program reads from its own folder (in the build tree, bin/
# beside the program; installed, share/kestrosim/). Files under data/protected
# get the trailer check value appended by stamp-trailer (their line ends become
# CR LF first, as in every text file of the program); the other files under
# data/ are copied as they are. @KS_VERSION_NUMBER@ in a protected file is
# replaced by the program's version number (also in the language files).
function(ks_add_data_files)
  set(outputs)
  ks_stamp_data_dir(protected outputs --crlf)
  # Language files, written in UTF-8 here: those under languages/cp1252 are
  # stored in Windows code page 1252 with the trailer check, those under
  # languages/unicode as UTF-16LE with the 16-bit sum of Unicode language
  # files.
  ks_stamp_data_dir(languages/cp1252 outputs --code-page 1252)
  ks_stamp_data_dir(languages/unicode outputs --unicode)
  file(GLOB plain LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
  foreach(src ${plain})
    get_filename_component(name ${src} NAME)
    add_custom_command(OUTPUT ${KS_BIN_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${KS_BIN_DIR}/${name}
      DEPENDS ${src})
    list(APPEND outputs ${KS_BIN_DIR}/${name})
  endforeach()
  # The help sets, in help/ beside the other data files.
  set(help_outputs)
  file(GLOB help CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/help/*)
  foreach(src ${help})
    get_filename_component(name ${src} NAME)
    add_custom_command(OUTPUT ${KS_BIN_DIR}/help/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${KS_BIN_DIR}/help/${name}
      DEPENDS ${src})
    list(APPEND help_outputs ${KS_BIN_DIR}/help/${name})
  endforeach()
  add_custom_target(ks_data_files ALL DEPENDS ${outputs} ${help_outputs})
  install(FILES ${outputs} DESTINATION ${KS_INSTALL_DATADIR})
  install(FILES ${help_outputs} DESTINATION ${KS_INSTALL_DATADIR}/help)
endfunction()
