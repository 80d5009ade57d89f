# The network fixture server: started natively once per test run (CTest fixture "net_server"),
# on 127.0.0.1 only, and stopped by its pid at the end. Tests of any folder use it with
#   kelvra_use_net_server(<test name>)     (in the folder that adds the test)
# and link kelvra_test_support, whose support/NetTestServer.h finds the ports.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(KELVRA_OPENSSL openssl REQUIRED)
set(KELVRA_NET_SERVER_DIR ${CMAKE_BINARY_DIR}/tests/net-server)
set(KELVRA_NET_FIXTURE ${CMAKE_CURRENT_LIST_DIR}/server/net_fixture.py)

add_test(NAME net_server_start COMMAND ${Python3_EXECUTABLE} ${KELVRA_NET_FIXTURE} start ${KELVRA_NET_SERVER_DIR})
set_tests_properties(net_server_start PROPERTIES FIXTURES_SETUP net_server TIMEOUT 60)
add_test(NAME net_server_stop COMMAND ${Python3_EXECUTABLE} ${KELVRA_NET_FIXTURE} stop ${KELVRA_NET_SERVER_DIR})
set_tests_properties(net_server_stop PROPERTIES FIXTURES_CLEANUP net_server TIMEOUT 60)

function(kelvra_use_net_server test)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED net_server)
    # Wine maps the Unix root to drive Z:.
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "KELVRA_NET_SERVER=Z:${KELVRA_NET_SERVER_DIR}")
endfunction()
