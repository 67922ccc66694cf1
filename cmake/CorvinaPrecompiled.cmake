# Precompiled headers shared by the targets of a kind. Each kind's header is
# compiled once per tree, in a target made on first use (from the folder of
# the first target of the kind, so that it takes the tree's options like the
# targets that reuse it: a header compiled with other options is refused).
# The headers are the library headers the kind includes nearly everywhere;
# the project's own headers never go in, so an edit to them rebuilds as
# before.
#
#   corvina_precompile(target core|widgets)   a library or program
#   corvina_test_compile(target gtest|qtest)  a test executable

set(CORVINA_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstring>
    <functional> <memory> <mutex> <optional> <string> <thread> <utility> <vector>)
set(CORVINA_PCH_CORE <QByteArray> <QByteArrayView> <QCoreApplication> <QDateTime> <QDir>
    <QFile> <QFileInfo> <QList> <QObject> <QRegularExpression> <QSettings> <QString>
    <QStringList> <QStringView> <QTimer>)
set(CORVINA_PCH_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QHeaderView>
    <QLabel> <QLineEdit> <QMenu> <QMenuBar> <QPushButton> <QStatusBar> <QTableWidget>
    <QWidget>)

function(corvina_pch_target pch options)
    if(TARGET ${pch})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/${pch}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds a precompiled header.\n")
    add_library(${pch} OBJECT ${source})
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    if(options)
        target_compile_options(${pch} PRIVATE ${options})
    endif()
endfunction()

function(corvina_precompile target kind)
    set(pch corvina_${kind}_pch)
    if(NOT TARGET ${pch})
        corvina_pch_target(${pch} "")
        if(kind STREQUAL "core")
            target_link_libraries(${pch} PRIVATE Qt6::Core)
            target_precompile_headers(${pch} PRIVATE ${CORVINA_PCH_STD} ${CORVINA_PCH_CORE})
        else()
            target_link_libraries(${pch} PRIVATE Qt6::Widgets)
            target_precompile_headers(${pch} PRIVATE ${CORVINA_PCH_STD} ${CORVINA_PCH_CORE}
                ${CORVINA_PCH_WIDGETS})
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Test code is compiled without optimisation: it builds in less than half the
# time, and the code under test keeps the flags of its tree.
function(corvina_test_compile target kind)
    target_compile_options(${target} PRIVATE -O0)
    set(pch corvina_${kind}_pch)
    if(NOT TARGET ${pch})
        corvina_pch_target(${pch} -O0)
        if(kind STREQUAL "gtest")
            target_link_libraries(${pch} PRIVATE GTest::gtest Qt6::Core)
            target_precompile_headers(${pch} PRIVATE <gtest/gtest.h> ${CORVINA_PCH_STD}
                ${CORVINA_PCH_CORE} <QElapsedTimer> <QProcess> <QTemporaryDir>)
        else()
            # Qt Test's own target would define the test's folders, which
            # differ from test to test; its headers and its library macro
            # are all the header needs.
            target_link_libraries(${pch} PRIVATE Qt6::Widgets)
            target_include_directories(${pch} SYSTEM PRIVATE
                $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
            target_compile_definitions(${pch} PRIVATE QT_TESTLIB_LIB)
            target_precompile_headers(${pch} PRIVATE <QTest> <QSignalSpy> ${CORVINA_PCH_STD}
                ${CORVINA_PCH_CORE} ${CORVINA_PCH_WIDGETS} <QElapsedTimer> <QProcess>
                <QTemporaryDir>)
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()
