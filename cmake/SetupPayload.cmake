# The payload of emulsor-setup: archives and the bill of materials made at build time from our
# deliverables by setup/payload/CMakeLists.txt, under these names.
#
# emulsor_embed_setup_payload(<target> [FUNCTION <name>])
# Embeds every payload resource into <target> (emulsor_embed_resources) and builds the payload
# first. The table function is setup::EmbeddedResources() unless another name is given.
set(EMULSOR_SETUP_PAYLOAD_DIR ${PROJECT_BINARY_DIR}/setup/payload)
set(EMULSOR_SETUP_PAYLOAD_RESOURCES
    "ZIP_FILE_STANDALONE64|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/standalone.zip"
    "ZIP_FILE_PLUGIN64|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/plugin.zip"
    "ZIP_FILE_SETTINGS|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/settings.zip"
    "ZIP_FILE_QUILLARY|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/quillary.zip"
    "ZIP_FILE_TRANSLATIONS|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/translations.zip"
    "ZIP_FILE_UNINSTALL|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/uninstall.zip"
    "ZIP_FILE_VC_REDIST64|TYPE_ZIP_FILE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/runtime.zip"
    "BOM_FILE|BOM_FILE_TYPE|1033|${EMULSOR_SETUP_PAYLOAD_DIR}/bill.bom"
    "BOM_FILE|BOM_FILE_TYPE|1041|${EMULSOR_SETUP_PAYLOAD_DIR}/bill.bom")

function(emulsor_embed_setup_payload target)
  cmake_parse_arguments(ARG "" "FUNCTION" "" ${ARGN})
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION EmbeddedResources)
  endif()
  emulsor_embed_resources(${target} FUNCTION ${ARG_FUNCTION}
                          RESOURCES ${EMULSOR_SETUP_PAYLOAD_RESOURCES})
  add_dependencies(${target} emulsor_setup_payload)
endfunction()

# "name:ms ls" for a bill-of-materials line: the version's two 32-bit words as decimal
# numbers, a word of 2^31 or more written as its negative two's-complement value.
function(emulsor_bill_line out name version)
  string(REPLACE "." ";" parts "${version}")
  list(APPEND parts 0 0 0 0)
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  list(GET parts 3 build)
  math(EXPR ms "${major} * 65536 + ${minor}")
  math(EXPR ls "${patch} * 65536 + ${build}")
  foreach(word ms ls)
    if(${${word}} GREATER_EQUAL 2147483648)
      math(EXPR ${word} "${${word}} - 4294967296")
    endif()
  endforeach()
  set(${out} "${name}:${ms} ${ls}" PARENT_SCOPE)
endfunction()
