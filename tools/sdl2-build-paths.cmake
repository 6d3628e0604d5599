# Included into the SDL2 build right after its project(): the library's file names (in its
# error texts) without the folders it is built in. Each map is one compiler argument, so a
# folder name may hold spaces. VARNOK_PREFIX_MAPS: OLD=NEW;OLD=NEW...
foreach(map IN LISTS VARNOK_PREFIX_MAPS)
  add_compile_options("$<$<COMPILE_LANGUAGE:C>:-ffile-prefix-map=${map}>")
endforeach()
