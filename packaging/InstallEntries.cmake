# Run by the install step: the menu entry and the autostart entry name the programs where this
# install puts them, so that neither depends on $PATH or on the build folder. CMAKE_INSTALL_PREFIX
# is the prefix of this install (--prefix, or /usr when CPack makes the package); the entries are
# made here rather than when the build is configured, since the prefix may change at install time.
#
# Set by the install rules before this script runs: NP_ENTRY_SOURCES (the templates' folder),
# NP_ENTRY_STAGE (a folder of the build for the made entries), NEWSPERCH_SITE_DOMAIN.
#
# The autostart entry goes to $NEWSPERCH_AUTOSTART_DIR when that is set (a user's own install
# puts it in the user's autostart folder), else to /etc/xdg/autostart for the prefixes / and
# /usr, else to <prefix>/etc/xdg/autostart.

# An argument of an entry's Exec key: quoted when it holds a reserved character, with the escapes
# inside the quotes and then the key's own escapes, each backslash doubled.
function(np_exec_argument out text)
  string(REPLACE "%" "%%" text "${text}")
  if(text MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "`" "\\`" text "${text}")
    string(REPLACE "$" "\\$" text "${text}")
    set(text "\"${text}\"")
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A plain string value: only the key's own escapes.
function(np_string_value out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Without its trailing slashes; the root itself becomes empty, so that "${np_prefix}/bin" is /bin.
string(REGEX REPLACE "/+$" "" np_prefix "${CMAKE_INSTALL_PREFIX}")
if(np_prefix MATCHES "[\n\r]")
  message(FATAL_ERROR "A desktop entry cannot name a program below ${np_prefix}")
endif()

foreach(program newsperch deskbar)
  string(TOUPPER ${program} name)
  np_exec_argument(NP_EXEC_${name} "${np_prefix}/bin/${program}")
  np_string_value(NP_TRY_${name} "${np_prefix}/bin/${program}")
endforeach()
configure_file(${NP_ENTRY_SOURCES}/newsperch.desktop.in ${NP_ENTRY_STAGE}/newsperch.desktop @ONLY)
configure_file(${NP_ENTRY_SOURCES}/newsperch-deskbar.desktop.in ${NP_ENTRY_STAGE}/newsperch-deskbar.desktop @ONLY)

if(NOT "$ENV{NEWSPERCH_AUTOSTART_DIR}" STREQUAL "")
  set(np_autostart "$ENV{NEWSPERCH_AUTOSTART_DIR}")
elseif(np_prefix STREQUAL "" OR np_prefix STREQUAL "/usr")
  set(np_autostart "/etc/xdg/autostart")
else()
  set(np_autostart "${np_prefix}/etc/xdg/autostart")
endif()

# file(INSTALL) puts $DESTDIR before each destination and lists what it writes in the manifest.
file(INSTALL DESTINATION "${np_prefix}/share/applications" TYPE FILE FILES ${NP_ENTRY_STAGE}/newsperch.desktop)
file(INSTALL DESTINATION "${np_autostart}" TYPE FILE FILES ${NP_ENTRY_STAGE}/newsperch-deskbar.desktop)
