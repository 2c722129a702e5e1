# tumble_game_folder(): adds every *.cpp of a game folder to tumble_game, and its
# tests/*.cpp to test_game_<folder> (the engine has test_<module>).
function(tumble_game_folder)
  get_filename_component(name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    target_sources(tumble_game PRIVATE ${srcs})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    tumble_test(test_game_${name} SOURCES ${tests} DEPS tumble_game)
  endif()
endfunction()
