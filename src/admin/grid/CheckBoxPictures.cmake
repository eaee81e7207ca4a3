# Draws the two 16 x 16 check-box pictures of the tree grid as XPM text and writes the resource
# collection that names them. Magenta is the background to be replaced, black the ink.
function(velm_grid_checkbox_pictures outdir)
  # Pixels of the tick: row -> columns.
  set(_tick_5 "11")
  set(_tick_6 "4;10;11")
  set(_tick_7 "4;5;9;10;11")
  set(_tick_8 "4;5;6;8;9;10")
  set(_tick_9 "5;6;7;8;9")
  set(_tick_10 "6;7;8")
  set(_tick_11 "7")
  foreach(kind UNCHECKED CHECKED)
    set(_xpm "/* XPM */\nstatic const char* checkbox[] = {\n\"16 16 2 1\",\n\"m c #FF00FF\",\n\"k c #000000\",\n")
    foreach(y RANGE 0 15)
      set(_row "")
      foreach(x RANGE 0 15)
        set(_c "m")
        if(x GREATER_EQUAL 1 AND x LESS_EQUAL 14 AND y GREATER_EQUAL 1 AND y LESS_EQUAL 14)
          if(x LESS_EQUAL 2 OR x GREATER_EQUAL 13 OR y LESS_EQUAL 2 OR y GREATER_EQUAL 13)
            set(_c "k")
          endif()
        endif()
        if(kind STREQUAL "CHECKED" AND DEFINED _tick_${y})
          if(x IN_LIST _tick_${y})
            set(_c "k")
          endif()
        endif()
        string(APPEND _row "${_c}")
      endforeach()
      if(y LESS 15)
        string(APPEND _xpm "\"${_row}\",\n")
      else()
        string(APPEND _xpm "\"${_row}\"\n")
      endif()
    endforeach()
    string(APPEND _xpm "};\n")
    file(CONFIGURE OUTPUT ${outdir}/checkbox_${kind}.xpm CONTENT "${_xpm}")
  endforeach()
  file(CONFIGURE OUTPUT ${outdir}/VedavoGrid.qrc CONTENT
"<RCC>
  <qresource prefix=\"/\">
    <file alias=\"VEDAVOGRID_CHECKBOX_CHECKED\">checkbox_CHECKED.xpm</file>
    <file alias=\"VEDAVOGRID_CHECKBOX_UNCHECKED\">checkbox_UNCHECKED.xpm</file>
  </qresource>
</RCC>
")
endfunction()
