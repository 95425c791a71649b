# What the tests and the benchmarks share: temporary folders, a scripted
# packet engine and a station folder fixture.
add_library(test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/temp_folder.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_engine.cpp
            ${CMAKE_CURRENT_LIST_DIR}/station_fixture.cpp)
target_link_libraries(test_support PUBLIC engine qthfile station_folder Threads::Threads)
