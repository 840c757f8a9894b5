# tovexa_qml_module_packages(OUT_VAR QML_FILES...)
# The Debian packages holding the QML modules that the given files import,
# and the modules those import in turn (the style, its templates, what the
# style's own files import). The window loads them at run time, where
# dpkg-shlibdeps cannot see them; dpkg tells which package owns each module,
# as it does for libraries.
function(tovexa_qml_module_packages out_var)
  set(qml_root "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")
  set(import_line "^[ \t]*((optional|default)[ \t]+)?(import|depends)[ \t]+([A-Za-z][A-Za-z0-9_.]*)")
  # QtQml is built into its library, and so is its module file, which
  # imports these.
  set(pending QtQml.Models QtQml.WorkerScript)
  foreach(file ${ARGN})
    file(STRINGS "${file}" lines REGEX "${import_line}")
    foreach(line ${lines})
      string(REGEX REPLACE "${import_line}.*" "\\4" uri "${line}")
      list(APPEND pending ${uri})
    endforeach()
  endforeach()

  set(seen "")
  set(qmldirs "")
  while(pending)
    list(POP_FRONT pending uri)
    if(uri IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${uri})
    string(REPLACE "." "/" module_dir "${qml_root}/${uri}")
    # Modules built into a library the program links (QtQml), and styles of
    # other platforms, have no module file here.
    if(NOT EXISTS "${module_dir}/qmldir")
      continue()
    endif()
    list(APPEND qmldirs "${module_dir}/qmldir")
    file(GLOB module_files "${module_dir}/qmldir" "${module_dir}/*.qml")
    foreach(file ${module_files})
      file(STRINGS "${file}" lines REGEX "${import_line}")
      foreach(line ${lines})
        string(REGEX REPLACE "${import_line}.*" "\\4" uri "${line}")
        list(APPEND pending ${uri})
      endforeach()
    endforeach()
  endwhile()

  set(packages "")
  find_program(TOVEXA_DPKG_QUERY dpkg-query)
  if(NOT TOVEXA_DPKG_QUERY)
    message(STATUS "No dpkg here: the package will not name the QML modules it needs")
  elseif(qmldirs)
    execute_process(COMMAND ${TOVEXA_DPKG_QUERY} --search ${qmldirs}
                    OUTPUT_VARIABLE owners RESULT_VARIABLE status ERROR_VARIABLE error)
    # A Qt of one's own, outside Debian's packages, still builds; its package
    # would miss these dependencies.
    if(NOT status EQUAL 0)
      message(WARNING "No Debian package holds some of the QML modules: ${error}")
    endif()
    # "name[:arch][, name[:arch]]: path" per line.
    string(REGEX MATCHALL "[^\n]+" owner_lines "${owners}")
    foreach(line ${owner_lines})
      string(REGEX REPLACE ": /.*" "" names "${line}")
      string(REPLACE ", " ";" names "${names}")
      foreach(name ${names})
        string(REGEX REPLACE ":.*" "" name "${name}")
        list(APPEND packages ${name})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(SORT packages)
  endif()
  set(${out_var} ${packages} PARENT_SCOPE)
endfunction()
