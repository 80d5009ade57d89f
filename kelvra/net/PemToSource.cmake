# kelvra_pem_to_source(<pem file> <output .cpp>)
# Writes DefaultCaPemList: one C string per certificate of the PEM file, in file order, then a
# null. Text outside the certificate blocks (comments) is left out. Rewritten only on change.
function(kelvra_pem_to_source pem output)
    if(NOT EXISTS "${pem}")
        message(FATAL_ERROR "PEM file ${pem} not found")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pem}")
    file(READ "${pem}" text)
    string(REPLACE "\r" "" text "${text}")
    string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[A-Za-z0-9+/=\n]+-----END CERTIFICATE-----"
           blocks "${text}")
    list(LENGTH blocks count)
    if(count EQUAL 0)
        message(FATAL_ERROR "PEM file ${pem} holds no certificate")
    endif()
    set(KELVRA_CA_PEM_COUNT ${count} CACHE INTERNAL "Certificates in the default CA list")
    set(entries "")
    foreach(block IN LISTS blocks)
        string(REPLACE "\n" "\\n\"\n    \"" block "${block}")
        string(APPEND entries "    \"${block}\\n\",\n")
    endforeach()
    file(CONFIGURE OUTPUT "${output}" CONTENT
"// Generated from @pem@ at configure time: @count@ certificates.
#include \"net/DefaultCaPemList.h\"

namespace ks::net {

const char* const DefaultCaPemList[] = {
@entries@    nullptr,
};

}  // namespace ks::net
" @ONLY)
endfunction()
