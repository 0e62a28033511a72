# make tune-data's games depend only on their number and the settings, not on
# the worker that plays them nor on the games it played before: game 7 alone,
# game 3 alone and games 3 and 7 in one worker (7 after 3) must write the
# same positions, as must a run from game 3 on (-first 3: games 3 and 7 with
# 4 workers, the run that adds games to earlier data), and game 7 must write
# the position of the shipped data (tests/data/tune_sample.txt) that it wrote
# when that data was made.
#   cmake -DTOOL=ketril_tune_data -DOPENINGS=openings.txt -DOUT=dir -P tune_data_games.cmake
file(MAKE_DIRECTORY ${OUT})
# game g is played by worker g modulo the workers: with 8 workers worker 3
# plays game 3 alone, with 4 it plays 3 and then 7, and from game 3 on worker
# 0 of 4 plays 3 and 7
foreach(run "8;7;0;alone7" "8;3;0;alone3" "4;3;0;both" "4;0;3;first")
  list(GET run 0 workers)
  list(GET run 1 worker)
  list(GET run 2 first)
  list(GET run 3 name)
  execute_process(COMMAND ${TOOL} -workers ${workers} -worker ${worker} -first ${first} -games 8
                    -openings ${OPENINGS} -out ${OUT}/${name}.txt
                  RESULT_VARIABLE status OUTPUT_QUIET TIMEOUT 300)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} -workers ${workers} -worker ${worker}: ${status}")
  endif()
  file(STRINGS ${OUT}/${name}.txt lines_${name})
  list(SORT lines_${name})
endforeach()
set(apart ${lines_alone3} ${lines_alone7})
list(SORT apart)
list(LENGTH lines_alone7 count7)
list(LENGTH lines_alone3 count3)
if(count7 LESS 20 OR count3 LESS 20)
  message(FATAL_ERROR "games 3 and 7 wrote ${count3} and ${count7} positions (about 60 each expected)")
endif()
if(NOT "${apart}" STREQUAL "${lines_both}")
  message(FATAL_ERROR "games 3 and 7 wrote other positions played one after the other than apart")
endif()
if(NOT "${lines_first}" STREQUAL "${lines_both}")
  message(FATAL_ERROR "games 3 and 7 wrote other positions in a run from game 3 than from game 0")
endif()
list(FIND lines_alone7 "3rnk2/p7/2R1pp2/5b1p/5P1P/5PR1/P3B3/K7 w - - 1 1 0.5" found)
if(found EQUAL -1)
  message(FATAL_ERROR "game 7 no longer writes its position of the shipped data")
endif()
message(STATUS "games 3 and 7: ${count3} and ${count7} positions, the same in one worker")
