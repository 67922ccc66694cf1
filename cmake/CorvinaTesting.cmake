# Test registration shared by every test folder.
#
# Labels: GoogleTest executables are the core's tests ("core"); tests that run
# more than one thread (a simulated logger, a pseudo-terminal peer, a worker)
# are labelled "threads": the folders listed in CORVINA_THREADED_TEST_DIRS and
# any test registered with THREADS. A test is both as "core-threads" (one
# label: the test discovery cannot pass a list), so `ctest -L core` and
# `ctest -L threads` each select all of theirs. Tests that start programs
# through QProcess are registered with SPAWNS and carry "-spawns" as well:
# ThreadSanitizer's runtime cannot follow the clone() QProcess starts programs
# with, so its tree leaves them out (-LE spawns). The targets
# corvina_core_tests and corvina_threads_tests build the executables of each
# label, for the sanitizer trees.
include(GoogleTest)

set(CORVINA_THREADED_TEST_DIRS tasks live loggersim link)

# The label of a test executable registered from the current folder; `core`
# is true for the core's tests.
function(corvina_test_label name core threads out)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(threads OR dir IN_LIST CORVINA_THREADED_TEST_DIRS)
        set_property(GLOBAL APPEND PROPERTY CORVINA_THREADS_TESTS ${name})
        set(threads TRUE)
    endif()
    if(core)
        set_property(GLOBAL APPEND PROPERTY CORVINA_CORE_TESTS ${name})
    endif()
    if(core AND threads)
        set(${out} core-threads PARENT_SCOPE)
    elseif(core)
        set(${out} core PARENT_SCOPE)
    elseif(threads)
        set(${out} threads PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# corvina_gtest(NAME [THREADS] [SPAWNS] [SPAWNING filter] [COST seconds]
#               SOURCES src... LIBS lib...)
# Builds one GoogleTest executable and registers its cases with CTest.
# SPAWNING: only the cases that match the GoogleTest filter start programs
# (the others run in the test process) and carry "-spawns".
# COST: about how long the slowest of those cases takes; a run without
# timings yet starts them first, so that they do not end it alone.
function(corvina_gtest name)
    cmake_parse_arguments(ARG "THREADS;SPAWNS" "SPAWNING;COST" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    corvina_test_compile(${name} gtest)
    corvina_test_label(${name} TRUE "${ARG_THREADS}" label)
    if(ARG_SPAWNING)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
            TEST_FILTER "-${ARG_SPAWNING}"
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${label})
        set(ARG_SPAWNS TRUE)
        set(filter TEST_FILTER "${ARG_SPAWNING}")
    endif()
    if(ARG_SPAWNS)
        string(APPEND label -spawns)
    endif()
    set(cost)
    if(ARG_COST)
        set(cost COST ${ARG_COST})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${filter}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${label} ${cost})
endfunction()

# Builds the executables of the labelled tests (call once, at the end).
function(corvina_label_targets)
    foreach(label core threads)
        string(TOUPPER ${label} upper)
        get_property(tests GLOBAL PROPERTY CORVINA_${upper}_TESTS)
        add_custom_target(corvina_${label}_tests)
        if(tests)
            add_dependencies(corvina_${label}_tests ${tests})
        endif()
    endforeach()
endfunction()
