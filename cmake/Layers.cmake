# One static library per concern folder of src/, each declaring the folders it
# may use. A library compiles against a view of src/ that holds only its own
# folder and the folders of its declared dependencies (and theirs), so an
# include of anything else fails to build. scripts/check-layers reads the same
# declarations and reports every forbidden include at once.
#
#   quorvex_library(<folder> [DEPS <folder>...] [LIBS <target>...] [EXCLUDE <regex>...])
#
# Declare dependencies before their users: a library's view is its own folder
# plus the views of its dependencies.
#
# <folder> may be a subfolder (`agent/side_call_context`): it is then a library of its
# own, and the library of the folder holding it (declared before or after it)
# leaves its sources out. A view that holds a folder holds all of its
# subfolders, so scripts/check-layers is what keeps an include of a subfolder
# library to the libraries that declare it.
#
# In unity builds a run of small subfolder libraries declared one after another
# (each with fewer sources than a unity batch) compiles as one static library,
# a fold, so that a library of one to a few sources does not cost a translation
# unit of its own: each of them is then an interface library over the fold, the
# fold sees the views of all its members, and scripts/check-layers still checks
# each of them on its own. Any other library declared ends the run; a later
# small one starts the next fold. So no dependency of a fold's members depends
# on the fold in turn, and folds form no circle.

set(QUORVEX_VIEWS_DIR ${CMAKE_BINARY_DIR}/include-views)

# The definitions every library and test compiles with; they are the same
# everywhere so that one precompiled header serves every target.
add_compile_definitions(BOOST_ASIO_NO_DEPRECATED QUORVEX_VERSION="${PROJECT_VERSION}")

function(quorvex_view_link view folder)
  get_filename_component(link ${view}/${folder} ABSOLUTE)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link})
    return()
  endif()
  if(EXISTS ${link})
    # A folder an earlier layout of this view made holds only links and folders of the view's own: it gives way.
    # One reached through a link into the sources is never removed.
    get_filename_component(real_link ${link} REALPATH)
    get_filename_component(real_views ${QUORVEX_VIEWS_DIR} REALPATH)
    string(FIND "${real_link}/" "${real_views}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${link} is a folder where the view needs a link to src/${folder}: "
                          "delete ${QUORVEX_VIEWS_DIR} and configure again")
    endif()
    file(REMOVE_RECURSE ${link})
  endif()
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
endfunction()

# True when `folder` lies inside one of `folders` (not when it is one of them).
function(quorvex_inside_any out_var folder folders)
  set(inside FALSE)
  foreach(other IN LISTS folders)
    string(FIND "${folder}" "${other}/" at)
    if(at EQUAL 0)
      set(inside TRUE)
    endif()
  endforeach()
  set(${out_var} ${inside} PARENT_SCOPE)
endfunction()

# Leaves the sources under src/<folder>/ out of an already declared library (of
# its fold, when it has one).
function(quorvex_leave_out target folder)
  get_property(fold GLOBAL PROPERTY QUORVEX_FOLD_OF_${target})
  if(fold)
    set(target ${fold})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${folder}/")
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()

function(quorvex_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(target quorvex_${name})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()

  # A subfolder declared as a library of its own is built there, not here; and
  # a folder declared before this subfolder leaves it out now.
  get_property(declared GLOBAL PROPERTY QUORVEX_LIBRARY_FOLDERS)
  if("${folder}" IN_LIST declared)
    message(FATAL_ERROR "${folder} is declared twice")
  endif()
  foreach(other IN LISTS declared)
    string(FIND "${other}" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${other}/")
    endif()
    string(FIND "${folder}" "${other}/" at)
    if(at EQUAL 0)
      string(REPLACE "/" "_" other_name ${other})
      quorvex_leave_out(quorvex_${other_name} ${folder})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUORVEX_LIBRARY_FOLDERS ${folder})

  # The folders this library may include: its own and its dependencies' views.
  set(allowed ${folder})
  foreach(dep IN LISTS ARG_DEPS)
    string(REPLACE "/" "_" dep_name ${dep})
    if(NOT TARGET quorvex_${dep_name})
      message(FATAL_ERROR "${folder} depends on ${dep}, which is not declared before it")
    endif()
    get_property(dep_allowed GLOBAL PROPERTY QUORVEX_ALLOWED_${dep_name})
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QUORVEX_ALLOWED_${name} ${allowed})
  set_property(GLOBAL APPEND PROPERTY QUORVEX_LIBRARIES ${target})

  # One link per allowed folder; a subfolder comes with the folder holding it.
  set(view ${QUORVEX_VIEWS_DIR}/${name})
  foreach(allowed_folder IN LISTS allowed)
    quorvex_inside_any(inside ${allowed_folder} "${allowed}")
    if(NOT inside)
      quorvex_view_link(${view} ${allowed_folder})
    endif()
  endforeach()

  # A small subfolder library joins the open fold (or opens one); any other ends it.
  list(LENGTH sources source_count)
  get_property(fold GLOBAL PROPERTY QUORVEX_OPEN_FOLD)
  if(QUORVEX_UNITY_BUILD AND folder MATCHES "/" AND source_count LESS QUORVEX_UNITY_BATCH_SIZE)
    if(NOT fold AND sources)
      set(fold quorvex_fold_${name})
      add_library(${fold} STATIC)
      quorvex_warnings(${fold})
      quorvex_reuse_precompiled(${fold})
      set_property(GLOBAL PROPERTY QUORVEX_OPEN_FOLD ${fold})
    endif()
  else()
    set(fold "")
    set_property(GLOBAL PROPERTY QUORVEX_OPEN_FOLD "")
  endif()

  if(fold)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${fold})
    set_property(GLOBAL PROPERTY QUORVEX_FOLD_OF_${target} ${fold})
    target_sources(${fold} PRIVATE ${sources})
    target_include_directories(${fold} PRIVATE ${view})
    set(linked ${fold})
    set(visibility PUBLIC)
  elseif(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${view})
    set(linked ${target})
    set(visibility PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(linked ${target})
    set(visibility INTERFACE)
  endif()
  foreach(dep IN LISTS ARG_DEPS)
    string(REPLACE "/" "_" dep_name ${dep})
    # A dependency folded into the same fold is already there.
    get_property(dep_fold GLOBAL PROPERTY QUORVEX_FOLD_OF_quorvex_${dep_name})
    if(NOT fold OR NOT dep_fold STREQUAL fold)
      target_link_libraries(${linked} ${visibility} quorvex_${dep_name})
    endif()
  endforeach()
  target_link_libraries(${linked} ${visibility} Threads::Threads Boost::headers nlohmann_json::nlohmann_json
                        ${ARG_LIBS})
  if(sources AND NOT fold)
    quorvex_warnings(${target})
    quorvex_reuse_precompiled(${target})
  endif()
endfunction()

# A view of every folder, for the tests, benchmarks and fuzz targets.
function(quorvex_full_view out_var)
  set(view ${QUORVEX_VIEWS_DIR}/_all)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      quorvex_view_link(${view} ${folder})
    endif()
  endforeach()
  set(${out_var} ${view} PARENT_SCOPE)
endfunction()
